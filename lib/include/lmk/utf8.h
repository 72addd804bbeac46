// Well-formed UTF-8 as RFC 3629 has it: the shortest form of every code
// point, no surrogates, nothing above U+10FFFF. Every reader of the library
// and the programs judges UTF-8 by this one function.
#ifndef LMK_UTF8_H_
#define LMK_UTF8_H_

#include <string_view>

#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

[[nodiscard]] LMK_API bool IsValidUtf8(std::string_view bytes);

LMK_END_NAMESPACE

#endif  // LMK_UTF8_H_
