// The code page names moved into the public API; this header stays for the
// code that still includes it by its old name.
#ifndef LMK_LIB_TEXT_CODE_PAGE_NAME_H_
#define LMK_LIB_TEXT_CODE_PAGE_NAME_H_

#include "lmk/code_page.h"

#endif  // LMK_LIB_TEXT_CODE_PAGE_NAME_H_
