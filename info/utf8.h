// Whether bytes are well-formed UTF-8: the shortest form of every code
// point, no surrogates, nothing above U+10FFFF.
#ifndef LMK_INFO_UTF8_H_
#define LMK_INFO_UTF8_H_

#include <string_view>

namespace lmk {

bool IsValidUtf8(std::string_view bytes);

}  // namespace lmk

#endif  // LMK_INFO_UTF8_H_
