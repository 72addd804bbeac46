// The area tree of one category: the root and every divided quarter hold
// longitude halves, every half holds latitude quarters, and a quarter that is
// not divided is a leaf whose points its parent holds.
#ifndef LMK_BUILDER_AREA_NODE_H_
#define LMK_BUILDER_AREA_NODE_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "builder/record_table.h"
#include "formats/bounding_box.h"

namespace lmk {

// A leaf quarter may hold this many points before it is divided.
constexpr std::int32_t kMaxLeafPoints = 20;

struct AreaNode {
  std::uint8_t type = 1;
  std::int64_t size = 0;  // wider than the file's field: checked before writing
  std::optional<BoundingBox> box;
  bool leaf = false;
  // childLists[i] holds the points of children[i] when that child is a leaf.
  std::optional<EntryList> childLists[2];
  std::unique_ptr<AreaNode> children[2];

  AreaNode() = default;
  AreaNode(const BoundingBox& b, bool isLeaf) : box(b), leaf(isLeaf) {}
};

void SetBox(AreaNode* node, const BoundingBox& box, bool leaf);

// Divides `node` by rectangle queries on `table`, then stores its size.
void Split(AreaNode* node, const RecordTable& table);

// Divides `node` like Split, from the node's points given in index order
// (all inside the node's box). Each point is looked at once per level
// instead of once per query; the tree comes out the same.
void SplitSorted(AreaNode* node, const RecordTable& table);

// Computes and stores the sizes of the node and of every node below it.
std::int64_t ComputeSize(AreaNode* node);

// Releases everything the node owns.
void Release(AreaNode* node);

}  // namespace lmk

#endif  // LMK_BUILDER_AREA_NODE_H_
