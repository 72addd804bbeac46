// The exact bounds of an LMK overlay's points, found through the area tree
// instead of a walk over every point: for each of the four edges a search
// goes first into the area that may hold a point furthest out and passes
// over every area that cannot beat the best point found so far. On a large
// overlay it reads a small share of the file (about 2 % of a 200,000-point
// one).
//
//   lmk::PointBounds bounds;
//   if (lmk::Error e = lmk::FindPointBounds(&file, &bounds)) ...;
//   if (!bounds.empty) use(bounds.west, bounds.south, bounds.east, bounds.north);
//
// Like the box query it trusts the area boxes as the format defines them
// (every point inside the boxes of its areas), and it reads only the records
// it needs: a fault in an area it passes over goes unnoticed. The structure
// check (structure_check.h) finds every fault.
#ifndef LMK_POINT_BOUNDS_H_
#define LMK_POINT_BOUNDS_H_

#include <cstdint>

#include "lmk/byte_source.h"
#include "lmk/error.h"

namespace lmk {

struct PointBounds {
  bool empty = true;  // no point at all; the four values are then 0
  // The outermost points' coordinates, in 1e-5 degree. Unlike an area's
  // box all four are inclusive: points lie on every edge.
  std::int32_t west = 0;
  std::int32_t south = 0;
  std::int32_t east = 0;
  std::int32_t north = 0;

};

inline bool operator==(const PointBounds& a, const PointBounds& b) {
  return a.empty == b.empty && a.west == b.west && a.south == b.south && a.east == b.east &&
         a.north == b.north;
}
inline bool operator!=(const PointBounds& a, const PointBounds& b) { return !(a == b); }

// The bounds of every point of the overlay in `source`: points at the top
// level are taken as they come, areas through the tree. An empty file or
// one without points gives empty bounds. On an error (a record that cannot
// be read, or that does not fit in its area) `bounds` is left as it was.
Error FindPointBounds(ByteSource* source, PointBounds* bounds);

}  // namespace lmk

#endif  // LMK_POINT_BOUNDS_H_
