/*
 * Reads the arguments in one pass: options are matched against the table until a file name or "--"
 * appears, and the remaining arguments become files. Errors and options that end the command line
 * return early, leaving the file list empty. Values and names are copied into the result.
 */
#include "runtime/option_parser.h"

namespace lmk {

namespace {

bool IsLong(std::string_view name) { return name.size() > 2 && name.starts_with("--"); }

}  // namespace

ParsedCommandLine ParseCommandLine(std::span<char* const> arguments, std::span<const OptionEntry> table) {
  ParsedCommandLine parsed;
  std::size_t i = 0;
  while (i < arguments.size()) {
    std::string_view argument = arguments[i];
    if (argument == "--") {
      ++i;
      break;
    }
    // An empty argument and "-" alone are too short to be options, so they count as file names.
    if (argument.size() < 2 || argument[0] != '-') break;  // the first file name
    ++i;

    const OptionEntry* match = nullptr;
    bool hasValue = false;
    std::string_view value;
    for (const OptionEntry& entry : table) {
      if (argument == entry.name) {
        match = &entry;
        break;
      }
      // A value attached: "--name=value", or "-ovalue" for a short option.
      if (!entry.takesValue || !argument.starts_with(entry.name)) continue;
      std::string_view rest = argument.substr(entry.name.size());
      if (IsLong(entry.name)) {
        // `rest` is not empty, as an exact match was caught above. For "--names=x" against
        // "--name" it starts with 's', and the search goes on.
        if (rest[0] != '=') continue;
        rest.remove_prefix(1);
      }
      match = &entry;
      // Kept apart from `value` because "--name=" attaches an empty value and must not take the
      // next argument.
      hasValue = true;
      value = rest;
      break;
    }
    if (match == nullptr) {
      parsed.error = ParsedCommandLine::Error::kUnknownOption;
      parsed.culprit = argument;
      return parsed;
    }
    if (match->takesValue && !hasValue) {
      // As getopt does: the next argument is the value, whatever it looks like.
      if (i == arguments.size()) {
        parsed.error = ParsedCommandLine::Error::kMissingValue;
        parsed.culprit = match->name;
        return parsed;
      }
      value = arguments[i++];
    }
    parsed.options.push_back({match->id, std::string(value)});
    if (match->endsCommandLine) return parsed;
  }
  for (; i < arguments.size(); ++i) parsed.files.emplace_back(arguments[i]);
  return parsed;
}

}  // namespace lmk
