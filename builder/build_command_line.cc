/*
 * Turns the arguments of main into a BuildCommandLine in two passes: a table-driven parse splits
 * them into options and file names, then the options are applied in order to the result. Help,
 * version and errors leave with the action set and the inputs still empty, so a caller must look
 * at the action before it uses the first input. Nothing is printed here; the text for a bad option
 * travels back in the error field.
 */
#include "builder/build_command_line.h"

#include <span>
#include <utility>

#include "runtime/option_parser.h"

namespace lmk {

namespace {

// These ids tie a row of kOptions to its case in ReadBuildCommandLine; two spellings may share one
// id. The switch there has no default, so an id without a case would be ignored silently.
enum OptionId {
  kHelpOption,
  kVersionOption,
  kOutputOption,
  kIconOption,
  kEncodingOption,
  kOverlayEncodingOption,
  kNameOption,
  kSecondOption,
  kThirdOption,
  kLongitudeOption,
  kLatitudeOption,
};

// Every option of LmkBuild; one that takes effect later is one more line.
constexpr OptionEntry kOptions[] = {
    {"--help", kHelpOption, false, true},
    {"-h", kHelpOption, false, true},
    {"--version", kVersionOption, false, true},
    {"-o", kOutputOption, true, false},
    {"--icon", kIconOption, true, false},
    {"--encoding", kEncodingOption, true, false},
    {"--overlay-encoding", kOverlayEncodingOption, true, false},
    {"--name", kNameOption, true, false},
    {"--second", kSecondOption, true, false},
    {"--third", kThirdOption, true, false},
    {"--lon", kLongitudeOption, true, false},
    {"--lat", kLatitudeOption, true, false},
};

// "A,B" as the list {A, B}; empty names are dropped.
std::vector<std::string> ColumnList(const std::string& value) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // For "A,,B" start goes 0, 2, 3, 5: the second pass finds the comma at start itself and adds
  // nothing, and 5 is past the size of 4, which ends the loop.
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    if (comma > start) names.push_back(value.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

}  // namespace

BuildCommandLine ReadBuildCommandLine(int argc, char** argv) {
  BuildCommandLine line;
  std::span<char* const> arguments;
  // With an argc of 0 the span stays empty; argc - 1 would otherwise wrap to a huge size.
  if (argc > 1) arguments = std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1));
  ParsedCommandLine parsed = ParseCommandLine(arguments, kOptions);
  switch (parsed.error) {
    case ParsedCommandLine::Error::kNone:
      break;
    case ParsedCommandLine::Error::kUnknownOption:
      line.action = BuildCommandLine::Action::kOptionError;
      line.error = "ERROR: unknown option " + parsed.culprit + "\n";
      return line;
    case ParsedCommandLine::Error::kMissingValue:
      line.action = BuildCommandLine::Action::kOptionError;
      line.error = "ERROR: option " + parsed.culprit + " needs a value\n";
      return line;
  }
  // Order matters: a bad encoding ahead of a help option is still reported as an error, while one
  // after it is never looked at.
  for (const ParsedOption& option : parsed.options) {
    switch (option.id) {
      case kHelpOption:
        line.action = BuildCommandLine::Action::kHelp;
        return line;
      case kVersionOption:
        line.action = BuildCommandLine::Action::kVersion;
        return line;
      case kOutputOption:  // the last one given counts
        line.output = option.value;
        line.outputOption = true;
        break;
      case kIconOption:  // the last one given counts
        line.icon = option.value;
        break;
      case kEncodingOption:
      case kOverlayEncodingOption: {
        std::optional<TextEncoding> encoding = FindTextEncoding(option.value);
        if (!encoding) {
          line.action = BuildCommandLine::Action::kOptionError;
          line.error = "ERROR: unknown encoding " + option.value + "\n";
          return line;
        }
        if (option.id == kEncodingOption) {
          line.import.input = *encoding;
        } else {
          line.import.overlay = *encoding;
        }
        break;
      }
      // A repeated column option replaces the earlier list, it does not add to it.
      case kNameOption: line.import.columns.name = ColumnList(option.value); break;
      case kSecondOption: line.import.columns.second = ColumnList(option.value); break;
      case kThirdOption: line.import.columns.third = ColumnList(option.value); break;
      case kLongitudeOption: line.import.columns.longitude = ColumnList(option.value); break;
      case kLatitudeOption: line.import.columns.latitude = ColumnList(option.value); break;
    }
  }
  if (line.outputOption) {
    line.inputs = std::move(parsed.files);
  } else {
    // inputfile [outputfile]; any further name is ignored.
    if (!parsed.files.empty()) line.inputs.push_back(parsed.files[0]);
    // Without a second name the output stays unset, and the caller names the outputs after the
    // first input.
    if (parsed.files.size() > 1) line.output = parsed.files[1];
  }
  // The action is still kBuild here, so no earlier result is overwritten; -o with no file names
  // ends here too.
  if (line.inputs.empty()) line.action = BuildCommandLine::Action::kUsageError;
  return line;
}

}  // namespace lmk
