// One slot per category: opens the category's work file, reads its count and
// box from the trailer and loads its points into a RecordTable.
#ifndef LMK_BUILDER_CATEGORY_SLOT_H_
#define LMK_BUILDER_CATEGORY_SLOT_H_

#include <cstdint>
#include <memory>
#include <string>

#include "builder/category_table.h"
#include "lib/record_table.h"
#include "lmk/bounding_box.h"
#include "lib/file_reader.h"

namespace lmk {

class CategorySlot {
 public:
  CategorySlot(const std::string& directory, int categoryIndex);

  enum LoadResult { kLoaded = 1, kEmpty = -1, kFailed = 0 };
  // kFailed after a fatal error, whose message has been printed.
  LoadResult Load(std::uint8_t recordType);

  // The steps of Load. The readers return false when the file cannot be
  // read; a file too short for a trailer holds no points.
  bool OpenWorkFile();
  bool ReadPointCount(std::int32_t* count);
  bool ReadCategoryBox(BoundingBox* box);
  bool CloseWorkFile();

  int categoryIndex() const { return categoryIndex_; }
  RecordTable* table() { return table_.get(); }
  std::string Path() const { return CategoryFileName(directory_, categoryIndex_); }

 private:
  std::string directory_;
  std::unique_ptr<FileReader> file_;
  int categoryIndex_;
  std::unique_ptr<RecordTable> table_;
};

class CategorySlotSet {
 public:
  explicit CategorySlotSet(const std::string& directory);
  ~CategorySlotSet();

  // Loads every category in index order; those without points are dropped.
  // False after a fatal error, whose message has been printed.
  bool LoadAll(std::uint8_t recordType);
  bool LoadCategory(std::uint8_t recordType, int index);

  CategorySlot* slot(int index) { return slots_[index].get(); }

  // The empty description log lives as long as the set; a failure to create
  // it goes unreported. Closing it is checked.
  void OpenDescriptionLog(const std::string& path);
  // False, with the message printed, when the close failed.
  bool CloseDescriptionLog();

 private:
  std::unique_ptr<CategorySlot> slots_[kCategoryCount + 1];
  FileHandle descriptionLog_ = kNoFile;
  std::string descriptionLogPath_;
};

}  // namespace lmk

#endif  // LMK_BUILDER_CATEGORY_SLOT_H_
