// What `LmkBuild --help` and `LmkBuild --version` print.
#ifndef LMK_BUILDER_BUILD_HELP_H_
#define LMK_BUILDER_BUILD_HELP_H_

namespace lmk {

// The usage text, laid out as a man page generator reads it: the "Usage:"
// lines, a description, the options and the exit statuses.
extern const char kLmkBuildHelp[];
extern const char kLmkBuildVersion[];

}  // namespace lmk

#endif  // LMK_BUILDER_BUILD_HELP_H_
