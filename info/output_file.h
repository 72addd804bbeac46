// A file that LmkInfo makes (the picture), finished the durable way: written
// whole beside its name as a staged file (unnamed where the system allows,
// so that even a killed run leaves nothing behind; else under a hidden,
// locked name that an interrupt removes), synced, then moved over the name
// in one step and the directory synced, so that the name holds either the
// old file or the whole new one. When a hidden file cannot be removed
// again, `leftOver` gets its path.
#ifndef LMK_INFO_OUTPUT_FILE_H_
#define LMK_INFO_OUTPUT_FILE_H_

#include <string>
#include <string_view>

#include "lmk/error.h"

namespace lmk {

Error WriteOutputFile(const std::string& path, std::string_view bytes, std::string* leftOver);

}  // namespace lmk

#endif  // LMK_INFO_OUTPUT_FILE_H_
