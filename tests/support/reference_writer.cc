/*
 * Writes a tree of AreaNodes depth first through one SinkBuffer: a head for each node and, behind
 * a leaf's head, its point records. The heads carry the sizes ComputeSize stored, so the tree must
 * be sized beforehand. The lists hold indexes into the table, so it must be the table the tree was
 * split from.
 */
#include "tests/support/reference_writer.h"

#include <string>

#include "lib/build/tree_writer.h"
#include "lib/platform/memory_hints.h"
#include "lib/read/record_heads.h"
#include "lmk/lmk_record.h"

namespace lmk {

Error WriteOverlay(const AreaNode& root, const RecordTable& table, ByteSink* sink) {
  // One check covers the 32-bit casts in WriteAreaHead, since no node below is larger than the
  // root.
  if (root.size > kLmkMaxFileSize) return TooLarge(root.size);
  SinkBuffer out(sink);
  WriteArea(root, table, &out);
  if (!out.Flush()) return {ErrorKind::kWrite, 0, "the overlay could not be written"};
  return {};
}

void WriteAreaHead(const AreaNode& node, SinkBuffer* out) {
  unsigned char head[kLmkAreaHeadSize];
  EncodeAreaHead(head, static_cast<std::int32_t>(node.size), *node.box);
  out->Write(head, sizeof(head));
}

void WritePoints(const AreaNode& node, int slot, const RecordTable& table, SinkBuffer* out) {
  const EntryList& list = *node.childLists[slot];
  std::uint8_t type = table.recordType();
  const std::int32_t* items = list.items.data();
  std::size_t n = list.items.size();
  // The points of a leaf lie anywhere in memory: ask for their entries, then
  // for their strings, before writing them, so the misses overlap.
  constexpr std::size_t kAhead = 32;
  for (std::size_t i = 0; i < n && i < kAhead; ++i) Prefetch(&table.entry(items[i]));
  // Entries are fetched 32 ahead and strings 16 ahead. In a long list these two loops cover
  // entries 0 to 31 and strings 0 to 15, and the main loop starts with entry 32 and strings 16.
  for (std::size_t i = 0; i < n && i < kAhead / 2; ++i) Prefetch(table.RecordStrings(items[i]));
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) Prefetch(&table.entry(items[i + kAhead]));
    if (i + kAhead / 2 < n) Prefetch(table.RecordStrings(items[i + kAhead / 2]));
    std::int32_t e = items[i];
    const PointEntry& point = table.entry(e);
    unsigned char head[kLmkPointFixedSize];
    EncodePointHead(head, type, point.size(), point.x, point.y);
    out->Write(head, sizeof(head));
    // The point's size includes the fixed head, so the strings take the rest.
    out->Write(table.RecordStrings(e), static_cast<std::size_t>(point.size() - kLmkPointFixedSize));
  }
}

void WriteArea(const AreaNode& node, const RecordTable& table, SinkBuffer* out) {
  WriteAreaHead(node, out);
  for (int i = 0; i < 2; ++i) {
    const AreaNode* child = node.children[i];
    if (!child) continue;
    if (child->leaf) {
      WriteAreaHead(*child, out);
      WritePoints(node, i, table, out);
    } else {
      WriteArea(*child, table, out);
    }
  }
}

}  // namespace lmk
