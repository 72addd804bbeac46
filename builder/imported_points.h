// What the importers hand to the rest of a build: the points in a record
// table, in input order, in the table's own form, so that nothing is written
// out and read back; with their box and whether any point has a second or
// third string.
#ifndef LMK_BUILDER_IMPORTED_POINTS_H_
#define LMK_BUILDER_IMPORTED_POINTS_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "lib/byte_builder.h"
#include "lib/category_entry.h"
#include "lib/record_table.h"

namespace lmk {

struct ImportedPoints {
  std::unique_ptr<RecordTable> table = std::make_unique<RecordTable>();
  ImportBounds bounds;
  bool extended = false;
};

// Points as an importer gathers them, to be appended to the imported points
// in one step: their entries and strings, the first of them and the box of
// all of them.
class PointBatch {
 public:
  void Add(std::int32_t x, std::int32_t y, std::string_view name, std::string_view second,
           std::string_view third);
  std::size_t count() const { return count_; }

  // Appends the points to `points` and empties the batch.
  void MoveTo(ImportedPoints* points);

  // The batch as bytes, and back: for a batch made on one thread and
  // appended on another. Read consumes the bytes of one batch from `*p`
  // and appends its points to `points`.
  void WriteTo(ByteBuilder* out) const;
  static void ReadInto(const unsigned char** p, ImportedPoints* points);
  void Clear();

 private:
  struct Summary {
    std::uint64_t count;
    std::uint64_t stringBytes;
    std::int32_t firstX, firstY;
    BoundingBox extent;  // the largest and smallest coordinates, without margins
    std::uint32_t extended;
  };
  static void Append(const Summary& summary, const unsigned char* entries, const unsigned char* strings,
                     ImportedPoints* points);
  Summary Summarize() const;

  ByteBuilder entries_;  // PointEntry values
  ByteBuilder strings_;
  std::size_t count_ = 0;
  std::int32_t firstX_ = 0, firstY_ = 0;
  BoundingBox extent_;
  bool extended_ = false;
};

}  // namespace lmk

#endif  // LMK_BUILDER_IMPORTED_POINTS_H_
