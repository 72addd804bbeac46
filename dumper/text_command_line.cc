/*
 * Sorts the arguments into one TextCommandLine: the shared parser splits options from file names
 * by the table here, its error is dealt with first, and then the options are applied in its order.
 * Each early return leaves `files` empty, so the caller must look at `action` before the names.
 */
#include "dumper/text_command_line.h"

#include <span>
#include <utility>

#include "runtime/option_parser.h"

namespace lmk {

namespace {

enum OptionId { kHelpOption, kVersionOption, kEncodingOption, kOverlayEncodingOption };

constexpr OptionEntry kOptions[] = {
    {"--help", kHelpOption, false, true},
    {"-h", kHelpOption, false, true},
    {"--version", kVersionOption, false, true},
    {"--encoding", kEncodingOption, true, false},
    {"--overlay-encoding", kOverlayEncodingOption, true, false},
};

}  // namespace

TextCommandLine ReadTextCommandLine(const std::vector<std::string>& args) {
  TextCommandLine line;
  // The parser reads arguments as main() has them.
  std::vector<char*> pointers;
  pointers.reserve(args.size());
  // The pointers borrow from `args`, which outlives the parse; the cast only fits the type main()
  // has.
  for (const std::string& arg : args) pointers.push_back(const_cast<char*>(arg.c_str()));
  ParsedCommandLine parsed = ParseCommandLine(std::span<char* const>(pointers.data(), pointers.size()), kOptions);
  switch (parsed.error) {
    case ParsedCommandLine::Error::kNone:
      break;
    case ParsedCommandLine::Error::kUnknownOption:
      line.action = TextCommandLine::Action::kOptionError;
      line.error = "ERROR: unknown option " + parsed.culprit + "\n";
      return line;
    case ParsedCommandLine::Error::kMissingValue:
      line.action = TextCommandLine::Action::kOptionError;
      line.error = "ERROR: option " + parsed.culprit + " needs a value\n";
      return line;
  }
  // The first option that returns decides: an unknown encoding listed before --help gives the
  // error, one listed after it gives the help.
  for (const ParsedOption& option : parsed.options) {
    switch (option.id) {
      case kHelpOption:
        line.action = TextCommandLine::Action::kHelp;
        return line;
      case kVersionOption:
        line.action = TextCommandLine::Action::kVersion;
        return line;
      case kEncodingOption:
      case kOverlayEncodingOption: {  // the last one given counts
        // An unknown name must stop here: stored as an empty optional, it would pass for no
        // encoding given.
        std::optional<TextEncoding> encoding = FindTextEncoding(option.value);
        if (!encoding) {
          line.action = TextCommandLine::Action::kOptionError;
          line.error = "ERROR: unknown encoding " + option.value + "\n";
          return line;
        }
        (option.id == kEncodingOption ? line.recoding.output : line.recoding.overlay) = encoding;
        break;
      }
    }
  }
  line.files = std::move(parsed.files);
  return line;
}

}  // namespace lmk
