// The fixed parts of LMK records, formed in memory: the 21-byte head of an
// area record and the 13 bytes that open a point record.
#ifndef LMK_LIB_RECORD_HEADS_H_
#define LMK_LIB_RECORD_HEADS_H_

#include <cstdint>

#include "lib/io/byte_order.h"
#include "lmk/bounding_box.h"
#include "lmk/lmk_record.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Type, size, then the box: east, north, west, south.
inline unsigned char* EncodeAreaHead(unsigned char* out, std::int32_t size, const BoundingBox& box) {
  out[0] = kLmkArea;
  WriteLe32(out + 1, size);
  WriteLe32(out + 5, box.east);
  WriteLe32(out + 9, box.north);
  WriteLe32(out + 13, box.west);
  WriteLe32(out + 17, box.south);
  return out + kLmkAreaHeadSize;
}

// Type, size, longitude, latitude; the strings follow.
inline unsigned char* EncodePointHead(unsigned char* out, std::uint8_t type, std::int32_t size,
                                      std::int32_t x, std::int32_t y) {
  out[0] = type;
  WriteLe32(out + 1, size);
  WriteLe32(out + 5, x);
  WriteLe32(out + 9, y);
  return out + kLmkPointFixedSize;
}

LMK_END_NAMESPACE

#endif  // LMK_LIB_RECORD_HEADS_H_
