// The categories of a run, by index 1 to 67: a category with points holds
// its record table, the others hold nothing. The imported points go to
// their category in memory.
#ifndef LMK_BUILDER_CATEGORY_SLOT_H_
#define LMK_BUILDER_CATEGORY_SLOT_H_

#include <memory>
#include <string>

#include "builder/category_table.h"
#include "lib/platform/platform.h"
#include "lib/build/record_table.h"

namespace lmk {

class CategorySlot {
 public:
  CategorySlot(int categoryIndex, std::unique_ptr<RecordTable> table)
      : categoryIndex_(categoryIndex), table_(std::move(table)) {}

  int categoryIndex() const { return categoryIndex_; }
  RecordTable* table() { return table_.get(); }

 private:
  int categoryIndex_;
  std::unique_ptr<RecordTable> table_;
};

class CategorySlotSet {
 public:
  CategorySlotSet() = default;
  ~CategorySlotSet();
  CategorySlotSet(const CategorySlotSet&) = delete;
  CategorySlotSet& operator=(const CategorySlotSet&) = delete;

  // Category `index` holds the points of `table`, which is finished.
  void Adopt(int index, std::unique_ptr<RecordTable> table);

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
