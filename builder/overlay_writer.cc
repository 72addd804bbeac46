#include "builder/overlay_writer.h"

#include "lmk/lmk_record.h"
#include "lib/platform/platform.h"
#include "lib/platform/memory_hints.h"

namespace lmk {

CategoryWriter::CategoryWriter(int categoryIndex, RecordTable* table,
                               std::unique_ptr<FileWriter> file)
    : categoryIndex_(categoryIndex), table_(table), file_(std::move(file)) {}

CategoryWriter::~CategoryWriter() { Release(tree_.root()); }

void CategoryWriter::BuildTree(const BoundingBox& box) {
  table_->ArrangeInIndexOrder();
  SetBox(tree_.root(), box, false);
  SplitSorted(&tree_, tree_.root(), *table_);
}

bool CategoryWriter::Write() {
  const AreaNode& root = *tree_.root();
  if (root.size > kLmkMaxFileSize) {
    std::printf("Error, overlay too large: %lld bytes exceed the format limit of 2147483647\n",
                static_cast<long long>(root.size));
    return false;
  }
  WriteArea(root, *table_, file_.get());
  return true;
}

bool CategoryWriter::Close() {
  if (!file_->Close()) {
    std::printf("Error, could not write file %s\n", file_->path().c_str());
    return false;
  }
  return true;
}

void WriteAreaHead(const AreaNode& node, FileWriter* out) {
  out->WriteByte(node.type);
  out->WriteLe32(static_cast<std::int32_t>(node.size));
  out->WriteLe32(node.box->east);
  out->WriteLe32(node.box->north);
  out->WriteLe32(node.box->west);
  out->WriteLe32(node.box->south);
}

void WritePoints(const AreaNode& node, int slot, const RecordTable& table, FileWriter* out) {
  const EntryList& list = *node.childLists[slot];
  std::uint8_t type = table.recordType();
  const std::int32_t* items = list.items.data();
  std::size_t n = list.items.size();
  // The points of a leaf lie anywhere in memory: ask for their entries, then
  // for their strings, before writing them, so the misses overlap.
  constexpr std::size_t kAhead = 32;
  for (std::size_t i = 0; i < n && i < kAhead; ++i) Prefetch(&table.entry(items[i]));
  for (std::size_t i = 0; i < n && i < kAhead / 2; ++i) Prefetch(table.RecordStrings(items[i]));
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) Prefetch(&table.entry(items[i + kAhead]));
    if (i + kAhead / 2 < n) Prefetch(table.RecordStrings(items[i + kAhead / 2]));
    std::int32_t e = items[i];
    const PointEntry& point = table.entry(e);
    out->WriteByte(type);
    out->WriteLe32(point.size());
    out->WriteLe32(point.x);
    out->WriteLe32(point.y);
    out->Write(table.RecordStrings(e), static_cast<std::size_t>(point.size() - kLmkPointFixedSize));
  }
}

void WriteArea(const AreaNode& node, const RecordTable& table, FileWriter* out) {
  WriteAreaHead(node, out);
  for (int i = 0; i < 2; ++i) {
    const AreaNode* child = node.children[i];
    if (!child) continue;
    if (child->leaf) {
      WriteAreaHead(*child, out);
      WritePoints(node, i, table, out);
    } else {
      WriteArea(*child, table, out);
    }
  }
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
  BoundingBox box = slots_->slot(index)->table()->box();
  writer->BuildTree(box);
  if (!writer->Write()) return false;
  return writer->Close();
}

}  // namespace lmk
