/*
 * Walks the records in the reader's order and gives out the points inside the box, one for each
 * call, passing over the contents of areas the box does not meet.
 */
#include "lmk/box_query.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

BoxQuery::BoxQuery(ByteSource* source, const ClosedBox& box) : reader_(source), box_(box) {}

Result<bool> BoxQuery::Next(LmkRecord* point) {
  for (;;) {
    Result<bool> next = reader_.Next(point);
    // Errors and the end both go straight to the caller.
    if (!next.ok() || !*next) return next;
    if (point->type == kLmkArea) {
      ++areasVisited_;
      if (!box_.Meets(point->box)) {
        // Every point inside lies in the area's box, so none is wanted.
        ++areasSkipped_;
        if (Error e = reader_.SkipArea()) return e;
      }
    } else if (point->IsPoint() && box_.Contains(point->x, point->y)) {
      return true;
    }
  }
}

LMK_END_NAMESPACE
