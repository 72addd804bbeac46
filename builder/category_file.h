// The builder's first work file: one entry per imported point (size, x, y and
// three zero-terminated strings), closed by a 20-byte trailer holding the
// count and the bounding box of the points.
#ifndef LMK_BUILDER_CATEGORY_FILE_H_
#define LMK_BUILDER_CATEGORY_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/category_entry.h"
#include "lmk/bounding_box.h"
#include "lib/file_writer.h"

namespace lmk {

constexpr int kCategoryTrailerSize = 20;

// The import state of a run: the open category file, the point count, the
// box and the extended-points flag.
class CategoryFileWriter {
 public:
  // Creates (or empties) the category file at `path`.
  bool Create(const std::string& path);

  // Writes one entry and updates the count, the box and the flag.
  void AppendPointEntry(std::int32_t x, std::int32_t y, std::string_view name,
                        std::string_view second, std::string_view third);

  // Writes the trailer and closes the file; false when any write failed.
  bool WriteCategoryTrailer();

  const std::string& path() const { return file_.path(); }
  std::int32_t count() const { return box_.count; }
  const BoundingBox& box() const { return box_.box; }
  bool extended() const { return extended_; }

 private:
  FileWriter file_;
  ImportBounds box_;
  bool extended_ = false;
};

}  // namespace lmk

#endif  // LMK_BUILDER_CATEGORY_FILE_H_
