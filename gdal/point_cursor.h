// One reading of an overlay layer's points, in file order.
//
// The flat reading (OpenOverlay) gives the points that LmkText gives: up to
// the end of the data or the first record it cannot read. A walk of the
// area tree with a box gives the same points inside the box while passing
// over the areas that miss it, as long as the records it reads keep to the
// format; at the first one that does not (or that the flat reading would
// refuse), the flat reading takes over from that record's offset, so that
// the points after it are those LmkText gives, none of them twice.
#ifndef LMK_GDAL_POINT_CURSOR_H_
#define LMK_GDAL_POINT_CURSOR_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "lib/read/flat_reading.h"
#include "lmk/byte_source.h"
#include "lmk/closed_box.h"
#include "lmk/error.h"
#include "lmk/lmk_reader.h"
#include "lmk/overlay.h"
#include "lmk/overlay_kind.h"

namespace lmk::ogr {

class PointCursor {
 public:
  // `box` (LMK only) keeps the points inside it; with `tree` they are found
  // through the area tree, else by the flat reading. `source` must outlive
  // the cursor.
  PointCursor(ByteSource* source, lmk::OverlayKind kind, std::optional<ClosedBox> box, bool tree);

  // The next point, false at the end. The point's strings are valid until
  // the next call.
  bool Next(lmk::OverlayPoint* point);

  // The first fault of the file's bytes that the reading met, whether the
  // tree walk's (the flat reading went on) or the flat reading's (the end).
  const Error& damage() const { return damage_; }
  // The failure of the source that ended the reading.
  const Error& failure() const { return failure_; }

 private:
  bool NextInTree(lmk::OverlayPoint* point);
  bool NextFlat(lmk::OverlayPoint* point);
  bool LeaveTree(const Error& fault, lmk::OverlayPoint* point);

  ByteSource* source_;
  lmk::OverlayKind kind_;
  std::optional<ClosedBox> box_;
  std::unique_ptr<LmkReader> tree_;
  std::unique_ptr<lmk::OverlayPoints> flat_;
  std::int64_t flatFrom_ = 0;  // the flat reading gives the points from here on
  Error damage_;
  Error failure_;
};

}  // namespace lmk::ogr

#endif  // LMK_GDAL_POINT_CURSOR_H_
