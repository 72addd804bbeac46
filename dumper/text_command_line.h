// The command line of LmkText: options, then up to two file names.
#ifndef LMK_DUMPER_TEXT_COMMAND_LINE_H_
#define LMK_DUMPER_TEXT_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "dumper/text_recoding.h"

namespace lmk {

struct TextCommandLine {
  enum class Action { kConvert, kHelp, kVersion, kOptionError };
  Action action = Action::kConvert;
  std::string error;  // kOptionError: the whole "ERROR: ..." line
  TextRecoding recoding;
  std::vector<std::string> files;  // every name after the options
};

// Reads `args` (without the program's name).
TextCommandLine ReadTextCommandLine(const std::vector<std::string>& args);

}  // namespace lmk

#endif  // LMK_DUMPER_TEXT_COMMAND_LINE_H_
