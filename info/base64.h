// Base64 (RFC 4648, with padding), for a picture inside a data URI.
#ifndef LMK_INFO_BASE64_H_
#define LMK_INFO_BASE64_H_

#include <string>
#include <string_view>

namespace lmk {

std::string Base64(std::string_view bytes);

}  // namespace lmk

#endif  // LMK_INFO_BASE64_H_
