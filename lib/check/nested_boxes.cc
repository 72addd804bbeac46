/*
 * Keeps the open boxes as a stack with running intersections, and a tree over them once a miss has
 * been asked about. Push and Pop must change both alike, since InnermostMiss trusts the
 * intersections to say whether a box misses and the tree to say which.
 */
#include "lib/check/nested_boxes.h"

#include <algorithm>
#include <utility>

LMK_BEGIN_NAMESPACE

void NestedBoxes::Push(const BoundingBox& box) {
  const Bounds own{box.west, box.south, box.east, box.north};
  inside_.push_back(inside_.empty() ? own : Meet(inside_.back(), own));
  boxes_.push_back(box);
  if (!tree_.empty()) {
    if (boxes_.size() > leaves_) Grow();
    Set(boxes_.size() - 1, own);
  }
}

void NestedBoxes::Pop() {
  // The leaf goes back to the widest bounds, which miss nothing, so a search cannot end at a
  // closed place.
  if (!tree_.empty()) Set(boxes_.size() - 1, Bounds{});
  boxes_.pop_back();
  inside_.pop_back();
}

std::ptrdiff_t NestedBoxes::InnermostMiss(std::int32_t x, std::int32_t y) {
  if (AllContain(x, y)) return -1;
  if (tree_.empty()) Grow();
  // Down the tree, to the right wherever a box on the right misses.
  std::size_t i = 1;
  while (i < leaves_) i = tree_[2 * i + 1].Misses(x, y) ? 2 * i + 1 : 2 * i;
  return static_cast<std::ptrdiff_t>(i - leaves_);
}

NestedBoxes::Bounds NestedBoxes::Meet(const Bounds& a, const Bounds& b) {
  return {std::max(a.west, b.west), std::max(a.south, b.south), std::min(a.east, b.east),
          std::min(a.north, b.north)};
}

void NestedBoxes::Set(std::size_t place, const Bounds& bounds) {
  std::size_t i = leaves_ + place;
  tree_[i] = bounds;
  for (i /= 2; i >= 1; i /= 2) tree_[i] = Meet(tree_[2 * i], tree_[2 * i + 1]);
}

// Makes the tree anew over twice the places it had, at least all that are
// open, from the open boxes.
void NestedBoxes::Grow() {
  std::size_t leaves = std::max<std::size_t>(leaves_ * 2, 64);
  while (leaves < boxes_.size()) leaves *= 2;
  // Node 1 is the root and index 0 stays unused: 64 places take 128 entries, with leaves from 64
  // on.
  tree_.assign(2 * leaves, Bounds{});
  for (std::size_t place = 0; place < boxes_.size(); ++place) {
    const BoundingBox& b = boxes_[place];
    tree_[leaves + place] = {b.west, b.south, b.east, b.north};
  }
  for (std::size_t i = leaves - 1; i >= 1; --i) tree_[i] = Meet(tree_[2 * i], tree_[2 * i + 1]);
  leaves_ = leaves;
}

LMK_END_NAMESPACE
