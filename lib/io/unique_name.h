// Names that no other run makes at the same time, for files and directories
// that a run creates exclusively and removes again.
#ifndef LMK_LIB_UNIQUE_NAME_H_
#define LMK_LIB_UNIQUE_NAME_H_

#include <string>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// `stem`, this process's id, a dash and a random number. Any thread may
// call it at any time: each draws from a random engine of its own.
std::string UniqueName(const std::string& stem);

LMK_END_NAMESPACE

#endif  // LMK_LIB_UNIQUE_NAME_H_
