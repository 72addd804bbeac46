#include "builder/category_slot.h"

#include <cstdio>

namespace lmk {

CategorySlotSet::~CategorySlotSet() {
  for (auto& slot : slots_) slot.reset();
  if (descriptionLog_ != kNoFile) CloseFile(descriptionLog_);
}

void CategorySlotSet::Adopt(int index, std::unique_ptr<RecordTable> table) {
  slots_[index] = std::make_unique<CategorySlot>(index, std::move(table));
}

void CategorySlotSet::OpenDescriptionLog(const std::string& path) {
  if (descriptionLog_ != kNoFile) return;
  descriptionLog_ = CreateFileForWriting(path, CreateMode::kTruncate);
  descriptionLogPath_ = path;
}

bool CategorySlotSet::CloseDescriptionLog() {
  if (descriptionLog_ == kNoFile) return true;
  bool closed = CloseFile(descriptionLog_);
  descriptionLog_ = kNoFile;
  if (!closed) std::printf("Error, could not write file %s\n", descriptionLogPath_.c_str());
  return closed;
}

}  // namespace lmk
