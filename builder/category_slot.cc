#include "builder/category_slot.h"

#include "lib/byte_order.h"
#include "builder/category_file.h"
#include "lib/category_entry.h"
#include "lib/platform/platform.h"

namespace lmk {

CategorySlot::CategorySlot(const std::string& directory, int categoryIndex)
    : directory_(directory), categoryIndex_(categoryIndex) {}

bool CategorySlot::OpenWorkFile() {
  std::string path = Path();
  file_ = std::make_unique<FileReader>();
  if (!file_->Open(path)) {
    // A category no importer wrote gets an empty file.
    if (std::FILE* created = OpenFile(path, "wb")) std::fclose(created);
    if (!file_->Open(path)) {
      std::printf("ERROR opening file %s\n", path.c_str());
      file_.reset();
      return false;
    }
  }
  return true;
}

std::int32_t CategorySlot::ReadPointCount() {
  std::int32_t count = 0;
  std::int64_t length = file_->Length();
  unsigned char bytes[4];
  if (length >= kCategoryTrailerSize && file_->Seek(static_cast<std::uint64_t>(length - 20)) &&
      file_->Read(bytes, 4) == 4) {
    count = ReadLe32(bytes);
  }
  file_->Seek(0);
  return count;
}

BoundingBox CategorySlot::ReadCategoryBox() {
  BoundingBox trailer;
  std::int64_t length = file_->Length();
  unsigned char bytes[16];
  if (length >= 16 && file_->Seek(static_cast<std::uint64_t>(length - 16)) &&
      file_->Read(bytes, 16) == 16) {
    trailer = {ReadLe32(bytes), ReadLe32(bytes + 4), ReadLe32(bytes + 8), ReadLe32(bytes + 12)};
  }
  file_->Seek(0);
  return CategoryBox(trailer);
}

void CategorySlot::CloseWorkFile() { file_.reset(); }

CategorySlot::LoadResult CategorySlot::Load(std::uint8_t recordType) {
  if (!OpenWorkFile()) return kFailed;
  std::int32_t count = ReadPointCount();
  if (count <= 0) {
    table_.reset();
    CloseWorkFile();
    return kEmpty;
  }
  BoundingBox box = ReadCategoryBox();
  if (!IsValidRecordType(recordType)) {
    std::printf("ERROR: Record type no defined\n");
    return kFailed;
  }
  table_ = std::make_unique<RecordTable>(recordType, box, count);
  if (Error e = table_->Load(file_.get())) {
    if (e.kind == ErrorKind::kPointTooLong) {
      std::printf("ERROR: buffer too small for this record");
    } else if (e.kind == ErrorKind::kOutOfMemory) {
      std::printf("ERROR: cannot create index for variable records, not enough memory\n");
    } else {
      std::printf("Error, could not read file %s\n", Path().c_str());
    }
    return kFailed;
  }
  // Everything is in memory now.
  CloseWorkFile();
  return kLoaded;
}

CategorySlotSet::CategorySlotSet(const std::string& directory) {
  for (int index = 1; index <= kCategoryCount; ++index) {
    slots_[index] = std::make_unique<CategorySlot>(directory, index);
  }
}

CategorySlotSet::~CategorySlotSet() {
  for (auto& slot : slots_) slot.reset();
  if (descriptionLog_) std::fclose(descriptionLog_);
}

bool CategorySlotSet::LoadAll(std::uint8_t recordType) {
  for (int index = 1; index <= kCategoryCount; ++index) {
    if (!LoadCategory(recordType, index)) return false;
  }
  return true;
}

bool CategorySlotSet::LoadCategory(std::uint8_t recordType, int index) {
  CategorySlot::LoadResult result = slots_[index]->Load(recordType);
  if (result == CategorySlot::kEmpty) slots_[index].reset();
  return result != CategorySlot::kFailed;
}

void CategorySlotSet::OpenDescriptionLog(const std::string& path) {
  if (!descriptionLog_) descriptionLog_ = OpenFile(path, "w");
}

}  // namespace lmk
