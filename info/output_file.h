// A file that LmkInfo makes (the picture), finished the durable way: written
// whole in a private directory of its own beside it, created new (never an
// existing one, never through a link), synced, then moved over the name in
// one step and the directory synced, so that the name holds either the old
// file or the whole new one. The private directory goes again in every case;
// when it cannot be removed, `leftOver` gets its path.
#ifndef LMK_INFO_OUTPUT_FILE_H_
#define LMK_INFO_OUTPUT_FILE_H_

#include <string>
#include <string_view>

#include "lmk/error.h"

namespace lmk {

Error WriteOutputFile(const std::string& path, std::string_view bytes, std::string* leftOver);

}  // namespace lmk

#endif  // LMK_INFO_OUTPUT_FILE_H_
