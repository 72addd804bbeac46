// The exact bounds of an LMK overlay's points, found through the area tree
// instead of a walk over every point: for each of the four edges a search
// goes first into the area that may hold a point furthest out and passes
// over every area that cannot beat the best point found so far. On a large
// overlay it reads a small share of the file (about 2 % of a 200,000-point
// one).
//
//   lmk::Result<std::optional<lmk::ClosedBox>> bounds = lmk::FindPointBounds(&file);
//   if (!bounds.ok()) return fail(bounds.error());
//   if (*bounds) use(bounds->west, ...);   // no value: the file holds no point
//
// Like the box query it trusts the area boxes as the format defines them
// (every point inside the boxes of its areas), and it reads only the records
// it needs: a fault in an area it passes over goes unnoticed. The structure
// check (structure_check.h) finds every fault.
#ifndef LMK_POINT_BOUNDS_H_
#define LMK_POINT_BOUNDS_H_

#include <optional>

#include "lmk/byte_source.h"
#include "lmk/closed_box.h"
#include "lmk/error.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// The bounds of every point of the overlay in `source`: the outermost
// points' coordinates, in 1e-5 degree, all four edges inclusive (points lie
// on every edge). Points at the top level are taken as they come, areas
// through the tree. An empty file or one without points gives no bounds. An
// Error for a record that cannot be read or does not fit in its area, and
// for a stream (kSeek: the search reads the file out of order).
[[nodiscard]] LMK_API Result<std::optional<ClosedBox>> FindPointBounds(ByteSource* source);

LMK_END_NAMESPACE

#endif  // LMK_POINT_BOUNDS_H_
