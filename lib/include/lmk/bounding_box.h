// The format's box of an area: four coordinates, always in the order east,
// north, west, south. Where it bounds points it is half-open: west <= x <
// east, south <= y < north. Coordinates are in units of 1e-5 degree. A box
// that asks for points, and the bounds of points, are ClosedBox
// (closed_box.h).
//
//   lmk::BoundingBox box{/*east*/ 600000, /*north*/ 5300000, /*west*/ 400000,
//                        /*south*/ 5100000};
//   box.Contains(500000, 5200000);   // true
#ifndef LMK_BOUNDING_BOX_H_
#define LMK_BOUNDING_BOX_H_

#include <cstdint>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

struct LMK_API BoundingBox {
  std::int32_t east = 0;
  std::int32_t north = 0;
  std::int32_t west = 0;
  std::int32_t south = 0;

  bool Contains(std::int32_t x, std::int32_t y) const {
    return west <= x && x < east && south <= y && y < north;
  }
  // True when the two half-open boxes share a point; an empty box meets none.
  bool Meets(const BoundingBox& other) const {
    return west < other.east && other.west < east && south < other.north && other.south < north &&
           west < east && south < north && other.west < other.east && other.south < other.north;
  }
};

inline bool operator==(const BoundingBox& a, const BoundingBox& b) {
  return a.east == b.east && a.north == b.north && a.west == b.west && a.south == b.south;
}
inline bool operator!=(const BoundingBox& a, const BoundingBox& b) { return !(a == b); }

LMK_END_NAMESPACE

#endif  // LMK_BOUNDING_BOX_H_
