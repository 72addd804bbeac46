// The area tree of one category: the root and every divided quarter hold
// longitude halves, every half holds latitude quarters, and a quarter that is
// not divided is a leaf whose points its parent holds.
#ifndef LMK_LIB_AREA_NODE_H_
#define LMK_LIB_AREA_NODE_H_

#include <cstdint>
#include <deque>
#include <optional>

#include "lib/build/area_division.h"
#include "lib/build/record_table.h"
#include "lmk/bounding_box.h"

namespace lmk {

struct AreaNode {
  std::uint8_t type = 1;
  bool leaf = false;
  std::int64_t size = 0;  // wider than the file's field: checked before writing
  std::optional<BoundingBox> box;
  // childLists[i] holds the points of children[i] when that child is a leaf.
  EntryList* childLists[2] = {nullptr, nullptr};
  AreaNode* children[2] = {nullptr, nullptr};
};

// Owns the nodes and lists of one tree. Whole-world overlays have millions
// of them; kept together they cost no allocation each and go in one step.
class AreaTree {
 public:
  AreaTree() : root_(&nodes_.emplace_back()) {}
  AreaTree(const AreaTree&) = delete;
  AreaTree& operator=(const AreaTree&) = delete;

  AreaNode* root() { return root_; }
  const AreaNode* root() const { return root_; }
  AreaNode* NewNode(const BoundingBox& box, bool leaf);
  EntryList* NewList() { return &lists_.emplace_back(); }

 private:
  std::deque<AreaNode> nodes_;
  std::deque<EntryList> lists_;
  AreaNode* root_;
};

void SetBox(AreaNode* node, const BoundingBox& box, bool leaf);

// Divides `node` by rectangle queries on `table`, then stores its size.
void Split(AreaTree* tree, AreaNode* node, const RecordTable& table);

// Computes and stores the sizes of the node and of every node below it.
std::int64_t ComputeSize(AreaNode* node);

// Detaches everything below the node; the tree frees it.
void Release(AreaNode* node);

}  // namespace lmk

#endif  // LMK_LIB_AREA_NODE_H_
