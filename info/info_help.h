// The texts of --help and --version.
#ifndef LMK_INFO_INFO_HELP_H_
#define LMK_INFO_INFO_HELP_H_

namespace lmk {

extern const char kLmkInfoUsage[];    // the synopsis line
extern const char kLmkInfoHelp[];     // everything --help prints
extern const char kLmkInfoVersion[];  // the line --version prints

}  // namespace lmk

#endif  // LMK_INFO_INFO_HELP_H_
