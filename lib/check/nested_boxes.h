// The boxes of the open areas of a walk, from the root inward, so that the
// check of a point never walks the areas around it: whether the point lies
// inside all of them is one test against their intersection. Which is the
// innermost box that misses it is found in a tree over the boxes, made at
// the first miss; from then on a miss, a push and a pop cost a step per
// doubling of the depth.
#ifndef LMK_CHECK_NESTED_BOXES_H_
#define LMK_CHECK_NESTED_BOXES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lmk/bounding_box.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class NestedBoxes {
 public:
  void Push(const BoundingBox& box);
  void Pop();
  std::size_t size() const { return inside_.size(); }

  // Whether (x, y) lies inside every box, half-open as a box holds points.
  bool AllContain(std::int32_t x, std::int32_t y) const {
    return inside_.empty() || !inside_.back().Misses(x, y);
  }
  // The place (0 the outermost) of the innermost box that misses (x, y),
  // or -1 when none does.
  std::ptrdiff_t InnermostMiss(std::int32_t x, std::int32_t y);

 private:
  // The intersection of boxes: the largest west and south edges and the
  // smallest east and north ones. A point misses one of the boxes exactly
  // when it lies outside their intersection. The widest bounds, those of
  // no box, miss nothing.
  struct Bounds {
    std::int64_t west = INT64_MIN;
    std::int64_t south = INT64_MIN;
    std::int64_t east = INT64_MAX;
    std::int64_t north = INT64_MAX;
    bool Misses(std::int64_t x, std::int64_t y) const {
      return x < west || x >= east || y < south || y >= north;
    }
  };

  static Bounds Meet(const Bounds& a, const Bounds& b);
  void Set(std::size_t place, const Bounds& bounds);
  void Grow();

  std::vector<BoundingBox> boxes_;
  // At each place, the intersection of the boxes from the outermost to it.
  std::vector<Bounds> inside_;
  // Made at the first miss, and kept from then on: a complete binary tree
  // over the places, leaves from index `leaves_` on, each inner node the
  // intersection of its two children. A sound file never needs it.
  std::vector<Bounds> tree_;
  std::size_t leaves_ = 0;
};

LMK_END_NAMESPACE

#endif  // LMK_CHECK_NESTED_BOXES_H_
