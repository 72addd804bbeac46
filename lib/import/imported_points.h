// What the importers hand to the rest of a build: the points in a record
// table, in input order, in the table's own form, so that nothing is written
// out and read back; with their box and whether any point has a second or
// third string.
#ifndef LMK_LIB_IMPORTED_POINTS_H_
#define LMK_LIB_IMPORTED_POINTS_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "lib/io/byte_builder.h"
#include "lib/build/category_entry.h"
#include "lib/build/record_table.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

struct ImportedPoints {
  std::unique_ptr<RecordTable> table = std::make_unique<RecordTable>();
  ImportBounds bounds;
  bool extended = false;
};

// Points as an importer gathers them, to be appended to the imported points
// in one step: their entries and strings, the first of them and the box of
// all of them. Appending is in two steps, so that batches made on several
// threads keep the input order at little cost: Place sets aside their room
// and adds their count and box, in input order; Fill copies them there, on
// any thread, at the same time as other batches.
// Each worker fills a batch of its own, next to the others in a vector.
class alignas(kCacheLineBytes) PointBatch {
 public:
  void Add(std::int32_t x, std::int32_t y, std::string_view name, std::string_view second,
           std::string_view third);
  std::size_t count() const { return count_; }
  std::size_t stringBytes() const { return strings_.size(); }
  void Clear();

  RecordTable::Room Place(ImportedPoints* points) const;
  void Fill(ImportedPoints* points, const RecordTable::Room& room) const;
  // Both, then empties the batch.
  void MoveTo(ImportedPoints* points);

 private:
  ByteBuilder entries_;  // PointEntry values
  ByteBuilder strings_;
  std::size_t count_ = 0;
  std::int32_t firstX_ = 0, firstY_ = 0;
  BoundingBox extent_;  // the largest and smallest coordinates, without margins
  bool extended_ = false;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORTED_POINTS_H_
