/*
 * Builds an area tree from the top down, with one rectangle query per quarter, then adds up byte
 * sizes from the leaves. Split divides the node's box, so the box must be set first: SetBox does
 * it for a root, NewNode for nodes below. Nodes and lists sit in the tree's deques, so pointers to
 * them stay valid as it grows.
 */
#include "tests/support/reference_tree.h"

#include "lib/build/area_division.h"

namespace lmk {

void SetBox(AreaNode* node, const BoundingBox& box, bool leaf) {
  node->box = box;
  node->leaf = leaf;
}

void Split(AreaTree* tree, AreaNode* node, const RecordTable& table) {
  AreaDivision division(*node->box);
  for (int k = 0; k < 2; ++k) {
    AreaNode* half = tree->NewNode(division.Half(k), false);
    for (int q = 0; q < 2; ++q) {
      BoundingBox box = division.Quarter(k, q);
      EntryList* list = tree->NewList();
      table.CollectInRect(box, list);
      if (list->count() == 0) continue;
      AreaNode* quarter = tree->NewNode(box, true);
      if (!division.Divides(list->count())) {
        half->childLists[q] = list;
      } else {
        *list = EntryList();
        // The child queries again for its own quarters, so keeping this list would hold the same
        // points at two levels.
        quarter->leaf = false;
        Split(tree, quarter, table);
      }
      half->children[q] = quarter;
    }
    // A half without points is not kept.
    if (half->children[0] || half->children[1]) node->children[k] = half;
  }
  node->size = ComputeSize(node);
}

// A leaf gets its size from the list its parent holds. One leaf with a list total of 15 gives 36,
// its half 57, the root 78.
std::int64_t ComputeSize(AreaNode* node) {
  std::int64_t s = 21;
  for (int i = 0; i < 2; ++i) {
    AreaNode* child = node->children[i];
    if (!child) continue;
    if (child->leaf) {
      child->size = 21 + (node->childLists[i] ? node->childLists[i]->total : 0);
      s += child->size;
    } else {
      s += ComputeSize(child);
    }
  }
  node->size = s;
  return s;
}

AreaNode* AreaTree::NewNode(const BoundingBox& box, bool leaf) {
  AreaNode* node = &nodes_.emplace_back();
  node->box = box;
  node->leaf = leaf;
  return node;
}

void Release(AreaNode* node) {
  node->box.reset();
  for (int i = 0; i < 2; ++i) {
    if (node->childLists[i]) *node->childLists[i] = EntryList();
    node->childLists[i] = nullptr;
    if (node->children[i]) Release(node->children[i]);
    node->children[i] = nullptr;
  }
}

}  // namespace lmk
