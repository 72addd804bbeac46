// What `LmkText --help` and `LmkText --version` print.
#ifndef LMK_DUMPER_TEXT_HELP_H_
#define LMK_DUMPER_TEXT_HELP_H_

namespace lmk {

// The usage text, laid out as a man page generator reads it: the "Usage:"
// lines, a description, the options and the exit statuses.
extern const char kLmkTextHelp[];
extern const char kLmkTextVersion[];

}  // namespace lmk

#endif  // LMK_DUMPER_TEXT_HELP_H_
