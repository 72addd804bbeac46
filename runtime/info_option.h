// The options that both programs take as their only argument, in place of
// any file: they print a text and end the run before anything else happens.
#ifndef LMK_LIB_INFO_OPTION_H_
#define LMK_LIB_INFO_OPTION_H_

#include <string_view>

namespace lmk {

enum class InfoOption { kNone, kHelp, kVersion };

// "--help" and "-h" ask for the usage text, "--version" for the version
// line; every other argument is a file name ("./--help" reaches a file of
// that name).
inline InfoOption InfoOptionOf(std::string_view argument) {
  if (argument == "--help" || argument == "-h") return InfoOption::kHelp;
  if (argument == "--version") return InfoOption::kVersion;
  return InfoOption::kNone;
}

}  // namespace lmk

#endif  // LMK_LIB_INFO_OPTION_H_
