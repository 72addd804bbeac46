// The exact bounds of an LMK overlay's points, found through the area tree
// instead of a walk over every point: for each of the four edges a search
// that goes first into the area that may hold a point furthest out and
// passes over every area that cannot beat the best point found so far. On a
// large overlay it reads a small share of the file. Like the box query it
// trusts the area boxes as the format defines them (every point inside the
// boxes of its areas).
//
// Written against the library's reader alone; it could join the library's
// box query.
#ifndef LMK_GDAL_TREE_BOUNDS_H_
#define LMK_GDAL_TREE_BOUNDS_H_

#include <cstdint>

#include "lmk/byte_source.h"
#include "lmk/lmk_reader.h"

namespace lmk::ogr {

struct PointBounds {
  bool empty = true;  // no point at all; the four values are then 0
  std::int32_t west = 0, south = 0, east = 0, north = 0;  // inclusive, in 1e-5 degree
};

// Bounds of the points under `root` (an area record as the reader gave it).
// False when a record cannot be read or does not fit in its area: the
// caller then reads the file in order, which tells the fault.
bool TreeBounds(ByteSource* source, const LmkRecord& root, PointBounds* bounds);

}  // namespace lmk::ogr

#endif  // LMK_GDAL_TREE_BOUNDS_H_
