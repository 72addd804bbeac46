// A box whose four edges are all inside: west <= x <= east and
// south <= y <= north, in units of 1e-5 degree. It asks for points (a box
// query) and tells where they lie (point bounds), and reaches every value a
// coordinate can have: a point at x = 2147483647 lies in a box whose east
// edge is 2147483647. The format's own boxes, which are half-open, are
// BoundingBox (bounding_box.h).
//
//   lmk::ClosedBox box{/*west*/ 400000, /*south*/ 5100000,
//                      /*east*/ 500000, /*north*/ 5200000};
//   box.Contains(500000, 5200000);   // true: the edges are inside
#ifndef LMK_CLOSED_BOX_H_
#define LMK_CLOSED_BOX_H_

#include <cstdint>

#include "lmk/bounding_box.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

struct LMK_API ClosedBox {
  std::int32_t west = 0;
  std::int32_t south = 0;
  std::int32_t east = 0;
  std::int32_t north = 0;

  // False for every point when west > east or south > north.
  bool Contains(std::int32_t x, std::int32_t y) const {
    return west <= x && x <= east && south <= y && y <= north;
  }
  // True when the half-open `area` (west <= x < east, south <= y < north)
  // holds a point of this box; an empty box or area meets none.
  bool Meets(const BoundingBox& area) const {
    return area.west <= east && west < area.east && area.south <= north && south < area.north &&
           area.west < area.east && area.south < area.north && west <= east && south <= north;
  }
};

inline bool operator==(const ClosedBox& a, const ClosedBox& b) {
  return a.west == b.west && a.south == b.south && a.east == b.east && a.north == b.north;
}
inline bool operator!=(const ClosedBox& a, const ClosedBox& b) { return !(a == b); }

LMK_END_NAMESPACE

#endif  // LMK_CLOSED_BOX_H_
