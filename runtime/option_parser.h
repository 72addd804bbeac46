// GNU-style options in front of a program's file names, read against a
// table: "--name=value" or "--name value" for long options, "-o value" or
// "-ovalue" for short ones. "--" ends the options, and so does the first
// argument that is not an option: from there on everything is a file name.
// "-" alone is a file name (the usual name of standard input).
#ifndef LMK_RUNTIME_OPTION_PARSER_H_
#define LMK_RUNTIME_OPTION_PARSER_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lmk {

struct OptionEntry {
  std::string_view name;  // as written: "-o", "--encoding"
  int id = 0;             // the caller's own number for it
  bool takesValue = false;
  // Nothing after it is looked at (--help, --version: they end the run
  // whatever follows).
  bool endsCommandLine = false;
};

struct ParsedOption {
  int id = 0;
  std::string value;  // empty for an option without one
};

struct ParsedCommandLine {
  enum class Error { kNone, kUnknownOption, kMissingValue };
  Error error = Error::kNone;
  // The argument that is no option of the table, or the option that lacks
  // its value, as the messages name it.
  std::string culprit;
  std::vector<ParsedOption> options;  // in command-line order
  std::vector<std::string> files;     // what follows the options
};

// Reads `arguments` (without the program's name). Stops at the first error,
// with the options before it.
ParsedCommandLine ParseCommandLine(std::span<char* const> arguments, std::span<const OptionEntry> table);

}  // namespace lmk

#endif  // LMK_RUNTIME_OPTION_PARSER_H_
