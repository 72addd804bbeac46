#include "builder/category_slot.h"

#include <cstdio>

#include "runtime/interrupts.h"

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
  // Files are made in the work directory with interrupts held, so that an
  // interrupt's removal of the directory never races a new file in it.
  InterruptsHeld held;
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
