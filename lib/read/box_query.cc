#include "lmk/box_query.h"

namespace lmk {

BoxQuery::BoxQuery(ByteSource* source, const BoundingBox& box) : reader_(source), box_(box) {}

bool BoxQuery::Next(LmkRecord* point) {
  while (reader_.Next(point)) {
    if (point->type == kLmkArea) {
      ++areasVisited_;
      if (!point->box.Meets(box_)) {
        // Every point inside lies in the area's box, so none is wanted.
        ++areasSkipped_;
        if (!reader_.SkipArea()) return false;
      }
    } else if (point->IsPoint() && box_.Contains(point->x, point->y)) {
      return true;
    }
  }
  return false;
}

}  // namespace lmk
