#include "builder/category_slot.h"

#include <cstdio>

#include "builder/category_file.h"
#include "lib/byte_order.h"
#include "lib/category_entry.h"
#include "lib/platform/platform.h"

namespace lmk {

CategorySlot::CategorySlot(const std::string& directory, int categoryIndex)
    : directory_(directory), categoryIndex_(categoryIndex) {}

bool CategorySlot::OpenWorkFile() {
  std::string path = Path();
  file_ = std::make_unique<FileReader>();
  if (!file_->Open(path)) {
    // A category no importer wrote gets an empty file; one that exists but
    // did not open is never emptied.
    FileHandle created = CreateFileForWriting(path, CreateMode::kExclusive);
    if (created != kNoFile && !CloseFile(created)) {
      std::printf("Error, could not write file %s\n", path.c_str());
      file_.reset();
      return false;
    }
    if (!file_->Open(path)) {
      std::printf("ERROR opening file %s\n", path.c_str());
      file_.reset();
      return false;
    }
  }
  return true;
}

bool CategorySlot::ReadPointCount(std::int32_t* count) {
  *count = 0;
  std::int64_t length = file_->Length();
  if (length < 0) return false;
  if (length >= kCategoryTrailerSize) {
    unsigned char bytes[4];
    if (!file_->Seek(static_cast<std::uint64_t>(length - 20)) || file_->Read(bytes, 4) != 4) return false;
    *count = ReadLe32(bytes);
  }
  return file_->Seek(0);
}

bool CategorySlot::ReadCategoryBox(BoundingBox* box) {
  BoundingBox trailer;
  std::int64_t length = file_->Length();
  if (length < 0) return false;
  if (length >= 16) {
    unsigned char bytes[16];
    if (!file_->Seek(static_cast<std::uint64_t>(length - 16)) || file_->Read(bytes, 16) != 16) return false;
    trailer = {ReadLe32(bytes), ReadLe32(bytes + 4), ReadLe32(bytes + 8), ReadLe32(bytes + 12)};
  }
  *box = CategoryBox(trailer);
  return file_->Seek(0);
}

bool CategorySlot::CloseWorkFile() {
  bool closed = !file_ || file_->Close();
  file_.reset();
  return closed;
}

CategorySlot::LoadResult CategorySlot::Load(std::uint8_t recordType) {
  if (!OpenWorkFile()) return kFailed;
  auto unreadable = [this] {
    std::printf("Error, could not read file %s\n", Path().c_str());
    CloseWorkFile();
    return kFailed;
  };
  std::int32_t count;
  if (!ReadPointCount(&count)) return unreadable();
  if (count <= 0) {
    table_.reset();
    if (!CloseWorkFile()) return unreadable();
    return kEmpty;
  }
  BoundingBox box;
  if (!ReadCategoryBox(&box)) return unreadable();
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
      return unreadable();
    }
    return kFailed;
  }
  // Everything is in memory now.
  if (!CloseWorkFile()) return unreadable();
  return kLoaded;
}

CategorySlotSet::CategorySlotSet(const std::string& directory) {
  for (int index = 1; index <= kCategoryCount; ++index) {
    slots_[index] = std::make_unique<CategorySlot>(directory, index);
  }
}

CategorySlotSet::~CategorySlotSet() {
  for (auto& slot : slots_) slot.reset();
  if (descriptionLog_ != kNoFile) CloseFile(descriptionLog_);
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
