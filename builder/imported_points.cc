/*
 * Gathers points in a batch and appends them to the imported points in one step. Add forms the
 * entries and strings; MoveTo hands them over directly, while WriteTo and ReadInto carry them as
 * bytes in between. Both ways end in Append, which merges box, count and flag, so the result is
 * the same. Batches must be appended in input order, as the first point of all shapes the box.
 */
#include "builder/imported_points.h"

#include <algorithm>
#include <cstring>

namespace lmk {

void PointBatch::Add(std::int32_t x, std::int32_t y, std::string_view name, std::string_view second,
                     std::string_view third) {
  PointEntry entry = RecordTable::FormEntry(x, y, name, second, third, &strings_);
  entries_.Append(&entry, sizeof(entry));
  // The first point sets the extent outright, which is why Clear can leave the old extent and
  // first point in place.
  if (count_ == 0) {
    firstX_ = x;
    firstY_ = y;
    extent_ = {x, y, x, y};
  } else {
    extent_ = {std::max(extent_.east, x), std::max(extent_.north, y), std::min(extent_.west, x),
               std::min(extent_.south, y)};
  }
  if (!second.empty() || !third.empty()) extended_ = true;
  ++count_;
}

void PointBatch::Clear() {
  entries_.Clear();
  strings_.Clear();
  count_ = 0;
  extended_ = false;
}

PointBatch::Summary PointBatch::Summarize() const {
  return {count_, strings_.size(), firstX_, firstY_, extent_, extended_ ? 1u : 0u};
}

void PointBatch::Append(const Summary& summary, const unsigned char* entries, const unsigned char* strings,
                        ImportedPoints* points) {
  // An empty batch has no valid first point or extent, and using them would widen the box.
  if (summary.count == 0) return;
  // The same box as adding the points one by one: the first point of all
  // brings the margin, every other point only its own coordinates.
  ImportBounds& bounds = points->bounds;
  BoundingBox e = summary.extent;
  if (bounds.count == 0) {
    // For (100, 50) and then (103, 50) the box is east 103, north 51, west 99, south 49: the
    // second point lies beyond the first one's margin in the east and gets none itself.
    bounds.box = {std::max(e.east, summary.firstX + 1), std::max(e.north, summary.firstY + 1),
                  std::min(e.west, summary.firstX - 1), std::min(e.south, summary.firstY - 1)};
  } else {
    bounds.box = {std::max(bounds.box.east, e.east), std::max(bounds.box.north, e.north),
                  std::min(bounds.box.west, e.west), std::min(bounds.box.south, e.south)};
  }
  bounds.count += static_cast<std::int32_t>(summary.count);
  if (summary.extended) points->extended = true;
  // The strings go first, because the entries need the place where the strings landed in the
  // table.
  std::uint64_t base =
      points->table->AppendStrings(reinterpret_cast<const char*>(strings), summary.stringBytes);
  points->table->AppendEntries(entries, summary.count, base);
}

void PointBatch::MoveTo(ImportedPoints* points) {
  Append(Summarize(), entries_.data(), strings_.data(), points);
  Clear();
}

void PointBatch::WriteTo(ByteBuilder* out) const {
  Summary summary = Summarize();
  // The summary is copied in its memory layout, so the bytes suit only a reader built with the
  // same struct.
  out->Append(&summary, sizeof(summary));
  out->Append(entries_.data(), entries_.size());
  out->Append(strings_.data(), strings_.size());
}

void PointBatch::ReadInto(const unsigned char** p, ImportedPoints* points) {
  Summary summary;
  // Copied out because the bytes at `*p` need not be aligned for a Summary.
  std::memcpy(&summary, *p, sizeof(summary));
  const unsigned char* entries = *p + sizeof(summary);
  const unsigned char* strings = entries + summary.count * sizeof(PointEntry);
  Append(summary, entries, strings, points);
  *p = strings + summary.stringBytes;
}

}  // namespace lmk
