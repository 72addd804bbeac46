#include "lmk/version.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Compiled into the library, so that it names the library's own version
// whatever headers the caller saw.
const char* Version() { return LMK_VERSION_STRING; }

LMK_END_NAMESPACE
