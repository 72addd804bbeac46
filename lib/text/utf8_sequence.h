// The UTF-8 sequences of a string one by one, and UTF-8 made of code points.
#ifndef LMK_LIB_TEXT_UTF8_SEQUENCE_H_
#define LMK_LIB_TEXT_UTF8_SEQUENCE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// The length of the well-formed sequence that starts at bytes[at] (1 to 4),
// or 0 when none does. `at` is below bytes.size().
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t at);

// The code point of the well-formed sequence of `length` bytes at bytes[at].
char32_t Utf8CodePoint(std::string_view bytes, std::size_t at, std::size_t length);

// Appends `c` (a code point other than a surrogate, up to U+10FFFF).
void AppendUtf8(char32_t c, std::string* out);

LMK_END_NAMESPACE

#endif  // LMK_LIB_TEXT_UTF8_SEQUENCE_H_
