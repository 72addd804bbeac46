// Names that no other run makes at the same time, for files and directories
// that a run creates exclusively and removes again.
#ifndef LMK_LIB_UNIQUE_NAME_H_
#define LMK_LIB_UNIQUE_NAME_H_

#include <string>

namespace lmk {

// `stem`, this process's id, a dash and a random number.
std::string UniqueName(const std::string& stem);

}  // namespace lmk

#endif  // LMK_LIB_UNIQUE_NAME_H_
