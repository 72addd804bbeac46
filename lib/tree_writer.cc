/*
 * Turns a record table into an area tree, then streams that tree out as overlay bytes.
 * BuildAreaTree comes first, because the walk takes node sizes, boxes and leaf lists as it finds
 * them. WriteOverlay checks the size and recurses through WriteArea, with one SinkBuffer carrying
 * the output.
 */
#include "lib/tree_writer.h"

#include <string>

#include "lib/platform/memory_hints.h"
#include "lmk/lmk_record.h"

namespace lmk {

void BuildAreaTree(AreaTree* tree, RecordTable* table, const BoundingBox& box) {
  table->ArrangeInIndexOrder();
  SetBox(tree->root(), box, false);
  SplitSorted(tree, tree->root(), *table);
}

Error WriteOverlay(const AreaNode& root, const RecordTable& table, ByteSink* sink) {
  // Checked before the buffer exists, so a refused overlay leaves the sink untouched.
  if (root.size > kLmkMaxFileSize) {
    return {ErrorKind::kTooLarge, 0,
            "overlay of " + std::to_string(root.size) + " bytes exceeds the format limit of " +
                std::to_string(kLmkMaxFileSize)};
  }
  SinkBuffer out(sink);
  WriteArea(root, table, &out);
  // The walk reports no errors of its own; a refused write shows up only here.
  if (!out.Flush()) return {ErrorKind::kWrite, 0, "the overlay could not be written"};
  return {};
}

void WriteAreaHead(const AreaNode& node, SinkBuffer* out) {
  out->WriteByte(node.type);
  out->WriteLe32(static_cast<std::int32_t>(node.size));
  out->WriteLe32(node.box->east);
  out->WriteLe32(node.box->north);
  out->WriteLe32(node.box->west);
  out->WriteLe32(node.box->south);
}

// `node` is the parent of the leaf: the entry list hangs on the parent, under the child's slot.
void WritePoints(const AreaNode& node, int slot, const RecordTable& table, SinkBuffer* out) {
  const EntryList& list = *node.childLists[slot];
  std::uint8_t type = table.recordType();
  const std::int32_t* items = list.items.data();
  std::size_t n = list.items.size();
  // The points of a leaf lie anywhere in memory: ask for their entries, then
  // for their strings, before writing them, so the misses overlap.
  constexpr std::size_t kAhead = 32;
  for (std::size_t i = 0; i < n && i < kAhead; ++i) Prefetch(&table.entry(items[i]));
  for (std::size_t i = 0; i < n && i < kAhead / 2; ++i) Prefetch(table.RecordStrings(items[i]));
  for (std::size_t i = 0; i < n; ++i) {
    // At i = 0 this asks for entry 32 and the strings of point 16. A later point's entry is thus
    // requested 16 rounds before its strings.
    if (i + kAhead < n) Prefetch(&table.entry(items[i + kAhead]));
    if (i + kAhead / 2 < n) Prefetch(table.RecordStrings(items[i + kAhead / 2]));
    std::int32_t e = items[i];
    const PointEntry& point = table.entry(e);
    out->WriteByte(type);
    out->WriteLe32(point.size());
    out->WriteLe32(point.x);
    out->WriteLe32(point.y);
    // The record's size covers the fixed part too, so only the rest is string bytes.
    out->Write(table.RecordStrings(e), static_cast<std::size_t>(point.size() - kLmkPointFixedSize));
  }
}

void WriteArea(const AreaNode& node, const RecordTable& table, SinkBuffer* out) {
  WriteAreaHead(node, out);
  for (int i = 0; i < 2; ++i) {
    const AreaNode* child = node.children[i];
    if (!child) continue;
    // A leaf is finished here and not by recursion, since its points are reached through this
    // node.
    if (child->leaf) {
      WriteAreaHead(*child, out);
      WritePoints(node, i, table, out);
    } else {
      WriteArea(*child, table, out);
    }
  }
}

}  // namespace lmk
