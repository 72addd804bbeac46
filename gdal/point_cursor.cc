/*
 * Gives points one at a time from one of two readers: a walk of the area tree or a flat reading.
 * The constructor makes exactly one of them, and Next goes by whether tree_ is set. A fault in the
 * walk passes through LeaveTree, which swaps the readers for good within the same call, so the
 * caller sees no break.
 */
#include "gdal/point_cursor.h"

#include <string>

#include "lib/read/lenient_record.h"
#include "lmk/lmk_record.h"

namespace lmk::ogr {


PointCursor::PointCursor(ByteSource* source, lmk::OverlayKind kind, std::optional<ClosedBox> box, bool tree)
    : source_(source), kind_(kind), box_(box) {
  // The walk gains only by skipping areas that miss a box, so it needs both a box and a format
  // with areas.
  if (tree && box_ && kind_ == lmk::OverlayKind::kLmk) {
    tree_ = std::make_unique<LmkReader>(source_);
  } else {
    flat_ = std::make_unique<lmk::OverlayPoints>(*source_, kind_);
  }
}

bool PointCursor::Next(lmk::OverlayPoint* point) {
  // A failure of the source is final: later calls do not touch the readers again.
  if (failure_) return false;
  return tree_ ? NextInTree(point) : NextFlat(point);
}

bool PointCursor::NextInTree(lmk::OverlayPoint* point) {
  LmkRecord r;
  for (;;) {
    Result<bool> next = tree_->Next(&r);
    if (!next.ok()) return LeaveTree(next.error(), point);
    if (!*next) return false;
    if (r.type == kLmkArea) {
      // Every point inside lies in the area's box, so none is wanted.
      if (!box_->Meets(r.box)) {
        if (Error e = tree_->SkipArea()) return LeaveTree(e, point);
      }
      continue;
    }
    // Tested before the type and the box, so that even an unwanted record of this size hands over
    // to the flat reading. Widening to 64 bits first keeps the subtraction from overflowing.
    if (static_cast<std::int64_t>(r.size) - kLmkHeadSize > kLenientMaxBody) {
      return LeaveTree({ErrorKind::kRecordTooLarge, r.offset,
                        "record of " + std::to_string(r.size) + " bytes, above the 4,101 this reader takes"},
                       point);
    }
    if (!r.IsPoint() || !box_->Contains(r.x, r.y)) continue;
    *point = OverlayPointOf(r);
    return true;
  }
}

bool PointCursor::LeaveTree(const Error& fault, lmk::OverlayPoint* point) {
  tree_.reset();
  if (IsSourceFailure(fault)) {
    failure_ = fault;
    return false;
  }
  // Every record before the fault was read whole, or passed over by its
  // size as the tree allows; the flat reading gives what follows.
  damage_ = fault;
  // Points the walk has passed lie below this offset, and NextFlat drops them. After a fault at
  // 1000, a point at 980 is skipped and one at 1000 is given if it can be read.
  flatFrom_ = fault.offset;
  flat_ = std::make_unique<lmk::OverlayPoints>(*source_, kind_);
  return NextFlat(point);
}

bool PointCursor::NextFlat(lmk::OverlayPoint* point) {
  for (;;) {
    Result<bool> next = flat_->Next();
    if (!next.ok()) {
      if (IsSourceFailure(next.error())) {
        failure_ = next.error();
      } else if (!damage_) {
        // A fault already noted by the walk comes first and is kept.
        damage_ = next.error();
      }
      return false;
    }
    if (!*next) return false;
    const lmk::OverlayPoint& p = flat_->point();
    if (p.offset < flatFrom_) continue;
    if (box_ && !box_->Contains(p.x, p.y)) continue;
    *point = p;
    return true;
  }
}

}  // namespace lmk::ogr
