/*
 * Turns the loaded categories into overlay files. OverlayWriter::Open makes one CategoryWriter,
 * with its file already open, for each slot that holds a table; WriteAll then takes them in index
 * order through BuildTree, Write and Close. Problems are printed where they are found and passed
 * up as false, which ends the run of categories.
 */
#include "builder/category_writer.h"

#include "runtime/interrupts.h"

#include "lmk/lmk_record.h"

namespace lmk {

// The size is taken in 64 bits so that one past the limit can still be seen and printed.
bool FitsTheFormat(std::int64_t size) {
  if (size <= kLmkMaxFileSize) return true;
  std::printf("Error, overlay too large: %lld bytes exceed the format limit of 2147483647\n",
              static_cast<long long>(size));
  return false;
}

CategoryWriter::CategoryWriter(int categoryIndex, RecordTable* table,
                               std::unique_ptr<FileWriter> file, WorkerPool& pool)
    : categoryIndex_(categoryIndex), table_(table), file_(std::move(file)), pool_(pool), tree_(*table, pool) {}

bool CategoryWriter::BuildTree() {
  // The sizes come from the positions alone: an overlay too large for the
  // format is refused before the index is built or a byte is written.
  std::int64_t size = tree_.Measure();
  return FitsTheFormat(size);
}

bool CategoryWriter::Write() {
  // BuildIndex returns true on failure. It borrows scratch space from the tree, and BuildTree has
  // to run before this.
  if (table_->BuildIndex(pool_, tree_.Scratch())) {
    std::printf("ERROR: cannot create index for variable records, not enough memory\n");
    return false;
  }
  // A failed write is told when the file is closed.
  tree_.Write(file_.get());
  return true;
}

bool CategoryWriter::Close() {
  // The result of the earlier writes shows up here, so a caller must not take a true from Write as
  // proof that the file is whole.
  if (!file_->Close()) {
    std::printf("Error, could not write file %s\n", file_->path().c_str());
    return false;
  }
  return true;
}

OverlayWriter::OverlayWriter(CategorySlotSet* slots, const std::string& outputDirectory,
                             WorkerPool& pool)
    : slots_(slots), outputDirectory_(outputDirectory), pool_(pool) {}

OverlayWriter::~OverlayWriter() = default;

std::string OverlayWriter::OutputPath(int index) const {
  return CategoryFileName(outputDirectory_, index);
}

std::unique_ptr<FileWriter> OverlayWriter::OpenOutputFile(int index) {
  auto file = std::make_unique<FileWriter>();
  bool opened;
  {
    InterruptsHeld held;  // made in the work directory (category_slot.cc)
    opened = file->Open(OutputPath(index));
  }
  if (!opened) {
    std::printf("ERROR opening file %s\n", OutputPath(index).c_str());
    return nullptr;
  }
  return file;
}

bool OverlayWriter::Open() {
  // The description log is created and stays empty.
  slots_->OpenDescriptionLog(outputDirectory_ + "PoiDescription.log");
  // Every output file is opened before any overlay is written, so a name that cannot be created
  // ends the build before the tree work starts.
  for (int index = 1; index <= kCategoryCount; ++index) {
    CategorySlot* slot = slots_->slot(index);
    if (!slot) continue;
    std::unique_ptr<FileWriter> file = OpenOutputFile(index);
    if (!file) return false;
    writers_[index] = std::make_unique<CategoryWriter>(index, slot->table(), std::move(file), pool_);
  }
  return true;
}

bool OverlayWriter::WriteAll() {
  for (int index = 1; index <= kCategoryCount; ++index) {
    if (!WriteCategory(index)) return false;
  }
  return true;
}

bool OverlayWriter::WriteCategory(int index) {
  CategoryWriter* writer = writers_[index].get();
  // A category without points has no writer, which counts as success.
  if (!writer) return true;
  if (!writer->BuildTree() || !writer->Write()) return false;
  return writer->Close();
}

}  // namespace lmk
