#include "lmk/version.h"

namespace lmk {

// Compiled into the library, so that it names the library's own version
// whatever headers the caller saw.
const char* Version() { return LMK_VERSION_STRING; }

}  // namespace lmk
