// Record layout of the LMK overlay format: a 1-byte type and a signed 32-bit
// size that counts the whole record; areas carry their box behind it.
#ifndef LMK_LIB_LMK_RECORD_H_
#define LMK_LIB_LMK_RECORD_H_

#include <cstdint>

#include "lib/bounding_box.h"
#include "lib/byte_order.h"

namespace lmk {

constexpr std::uint8_t kLmkDeleted = 0;
constexpr std::uint8_t kLmkArea = 1;
constexpr std::uint8_t kLmkPoint = 2;
constexpr std::uint8_t kLmkExtendedPoint = 3;

constexpr int kLmkHeadSize = 5;        // type and size
constexpr int kLmkAreaHeadSize = 21;   // type, size and the box
constexpr int kLmkPointFixedSize = 13; // type, size, longitude, latitude
constexpr std::int64_t kLmkMaxFileSize = 2147483647;

// The 21-byte head of an area record: type, size, then the box.
inline unsigned char* EncodeAreaHead(unsigned char* out, std::int32_t size, const BoundingBox& box) {
  out[0] = kLmkArea;
  WriteLe32(out + 1, size);
  WriteLe32(out + 5, box.east);
  WriteLe32(out + 9, box.north);
  WriteLe32(out + 13, box.west);
  WriteLe32(out + 17, box.south);
  return out + kLmkAreaHeadSize;
}

// The fixed part of a point record; its strings follow.
inline unsigned char* EncodePointHead(unsigned char* out, std::uint8_t type, std::int32_t size,
                                      std::int32_t x, std::int32_t y) {
  out[0] = type;
  WriteLe32(out + 1, size);
  WriteLe32(out + 5, x);
  WriteLe32(out + 9, y);
  return out + kLmkPointFixedSize;
}

}  // namespace lmk

#endif  // LMK_LIB_LMK_RECORD_H_
