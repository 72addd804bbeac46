// The fixed table of POI categories. Row 0 takes part in nothing; indexes 1
// to 67 are the categories, loaded and written in this order.
#ifndef LMK_BUILDER_CATEGORY_TABLE_H_
#define LMK_BUILDER_CATEGORY_TABLE_H_

#include <cstdint>
#include <string>

namespace lmk {

constexpr int kCategoryCount = 67;
// Index of code 9999, where the importers put every point.
constexpr int kImportCategory = 67;

struct Category {
  std::int32_t code;
  const char* name;
};

extern const Category kCategoryTable[kCategoryCount + 1];

// `prefix`, "poi", a dot and the code of `index`: a category's work file.
std::string CategoryFileName(const std::string& prefix, int index);

}  // namespace lmk

#endif  // LMK_BUILDER_CATEGORY_TABLE_H_
