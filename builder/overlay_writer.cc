/*
 * Writes one overlay file for each category that has a slot, in two phases. OverlayWriter::Open
 * creates the output files and pairs each with its slot's record table in a CategoryWriter.
 * WriteAll then takes the categories by rising index, building the area tree, writing it and
 * closing the file. A writer keeps a bare pointer to its table, so the table must outlive it. The
 * first failure prints its message and ends the phase.
 */
#include "builder/overlay_writer.h"

#include "lib/tree_writer.h"

namespace lmk {

CategoryWriter::CategoryWriter(int categoryIndex, RecordTable* table,
                               std::unique_ptr<FileWriter> file)
    : categoryIndex_(categoryIndex), table_(table), file_(std::move(file)) {}

CategoryWriter::~CategoryWriter() { Release(tree_.root()); }

void CategoryWriter::BuildTree(const BoundingBox& box) { BuildAreaTree(&tree_, table_, box); }

bool CategoryWriter::Write() {
  const AreaNode& root = *tree_.root();
  if (WriteOverlay(root, *table_, file_.get()).kind == ErrorKind::kTooLarge) {
    std::printf("Error, overlay too large: %lld bytes exceed the format limit of 2147483647\n",
                static_cast<long long>(root.size));
    return false;
  }
  // A failed write is told when the file is closed.
  return true;
}

bool CategoryWriter::Close() {
  if (!file_->Close()) {
    std::printf("Error, could not write file %s\n", file_->path().c_str());
    return false;
  }
  return true;
}

OverlayWriter::OverlayWriter(CategorySlotSet* slots, const std::string& outputDirectory)
    : slots_(slots), outputDirectory_(outputDirectory) {}

OverlayWriter::~OverlayWriter() = default;

std::string OverlayWriter::OutputPath(int index) const {
  return CategoryFileName(outputDirectory_, index);
}

std::unique_ptr<FileWriter> OverlayWriter::OpenOutputFile(int index) {
  auto file = std::make_unique<FileWriter>();
  if (!file->Open(OutputPath(index))) {
    std::printf("ERROR opening file %s\n", OutputPath(index).c_str());
    return nullptr;
  }
  return file;
}

bool OverlayWriter::Open() {
  // The description log is created and stays empty.
  slots_->OpenDescriptionLog(outputDirectory_ + "PoiDescription.log");
  for (int index = 1; index <= kCategoryCount; ++index) {
    CategorySlot* slot = slots_->slot(index);
    // A category without a slot keeps an empty writer entry, which WriteCategory passes over as a
    // success.
    if (!slot) continue;
    std::unique_ptr<FileWriter> file = OpenOutputFile(index);
    if (!file) return false;
    writers_[index] = std::make_unique<CategoryWriter>(index, slot->table(), std::move(file));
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
  if (!writer) return true;
  // The box is read now and not in Open, so it reflects the table as it stands when the tree is
  // built.
  BoundingBox box = slots_->slot(index)->table()->box();
  writer->BuildTree(box);
  if (!writer->Write()) return false;
  return writer->Close();
}

}  // namespace lmk
