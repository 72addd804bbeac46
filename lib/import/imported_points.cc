/*
 * Gathers points into a batch of entries and strings, then appends the batch to the imported
 * points. Place must run in input order, because it reserves the room and updates the box and
 * count; Fill only copies into the room it is given.
 */
#include "lib/import/imported_points.h"

#include <algorithm>
#include <cstring>

LMK_BEGIN_NAMESPACE

void PointBatch::Add(std::int32_t x, std::int32_t y, std::string_view name, std::string_view second,
                     std::string_view third) {
  PointEntry entry = RecordTable::FormEntry(x, y, name, second, third, &strings_);
  entries_.Append(&entry, sizeof(entry));
  // Clear leaves the first point and the extent as they were; a count of 0 makes the next Add
  // overwrite them.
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

// An empty batch still gets a room, of no entries, but leaves the box alone, as its extent means
// nothing.
RecordTable::Room PointBatch::Place(ImportedPoints* points) const {
  RecordTable::Room room = points->table->SetAside(count_, strings_.size());
  if (count_ == 0) return room;
  // The same box as adding the points one by one: the first point of all
  // brings the margin, every other point only its own coordinates.
  ImportBounds& bounds = points->bounds;
  const BoundingBox& e = extent_;
  // With a first point at x 10, the box runs from 9 to 11; if the batch also reaches 15, east is
  // 15, not 16.
  if (bounds.count == 0) {
    bounds.box = {std::max(e.east, firstX_ + 1), std::max(e.north, firstY_ + 1),
                  std::min(e.west, firstX_ - 1), std::min(e.south, firstY_ - 1)};
  } else {
    bounds.box = {std::max(bounds.box.east, e.east), std::max(bounds.box.north, e.north),
                  std::min(bounds.box.west, e.west), std::min(bounds.box.south, e.south)};
  }
  bounds.count += static_cast<std::int32_t>(count_);
  if (extended_) points->extended = true;
  return room;
}

void PointBatch::Fill(ImportedPoints* points, const RecordTable::Room& room) const {
  points->table->Fill(room, entries_.data(), count_, reinterpret_cast<const char*>(strings_.data()),
                      strings_.size());
}

// Clearing comes last because Fill reads the batch's own buffers.
void PointBatch::MoveTo(ImportedPoints* points) {
  Fill(points, Place(points));
  Clear();
}

LMK_END_NAMESPACE
