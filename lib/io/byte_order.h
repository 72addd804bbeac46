// Little-endian two's complement integers, as every binary file here stores them.
#ifndef LMK_LIB_BYTE_ORDER_H_
#define LMK_LIB_BYTE_ORDER_H_

#include <cstdint>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

inline std::int32_t ReadLe32(const unsigned char* p) {
  // Each byte is widened to unsigned before its shift: promoted to int, a top byte of 0x80 or more
  // shifted by 24 would run into the sign bit. The bytes FE FF FF FF give 0xFFFFFFFE, returned as
  // -2.
  std::uint32_t v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                    static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return static_cast<std::int32_t>(v);
}

inline void WriteLe32(unsigned char* p, std::int32_t value) {
  std::uint32_t v = static_cast<std::uint32_t>(value);
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

LMK_END_NAMESPACE

#endif  // LMK_LIB_BYTE_ORDER_H_
