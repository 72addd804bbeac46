// Writes every loaded category as an LMK overlay file: its area tree in
// pre-order, each leaf's point records right behind the leaf's head.
#ifndef LMK_BUILDER_OVERLAY_WRITER_H_
#define LMK_BUILDER_OVERLAY_WRITER_H_

#include <cstdio>
#include <memory>
#include <string>

#include "lib/build/tree_writer.h"
#include "builder/category_slot.h"
#include "builder/category_table.h"
#include "lib/build/record_table.h"
#include "lib/io/file_writer.h"
#include "lib/parallel/worker_pool.h"

namespace lmk {

// Prints the message and returns false when an overlay of `size` bytes would
// not fit the format: the size of an area is a signed 32-bit field.
bool FitsTheFormat(std::int64_t size);

class CategoryWriter {
 public:
  CategoryWriter(int categoryIndex, RecordTable* table, std::unique_ptr<FileWriter> file, WorkerPool& pool);

  // Lays out the tree over the table's box. False when the overlay would
  // not fit the format, after the message; nothing has been written then.
  bool BuildTree();
  // Writes the tree; false after a fatal error, whose message was printed.
  bool Write();
  bool Close();

  int categoryIndex() const { return categoryIndex_; }

 private:
  int categoryIndex_;
  RecordTable* table_;
  std::unique_ptr<FileWriter> file_;
  WorkerPool& pool_;
  AreaTreeWriter tree_;
};

class OverlayWriter {
 public:
  // The trees are built and written on the threads of `pool`.
  OverlayWriter(CategorySlotSet* slots, const std::string& outputDirectory, WorkerPool& pool);
  ~OverlayWriter();

  // Opens the description log and the output file of every loaded
  // category. False after a fatal error, whose message was printed.
  bool Open();
  // Builds, writes and closes each category in index order.
  bool WriteAll();
  bool WriteCategory(int index);

  std::string OutputPath(int index) const;

 private:
  std::unique_ptr<FileWriter> OpenOutputFile(int index);

  CategorySlotSet* slots_;
  std::string outputDirectory_;
  WorkerPool& pool_;
  std::unique_ptr<CategoryWriter> writers_[kCategoryCount + 1];
};

}  // namespace lmk

#endif  // LMK_BUILDER_OVERLAY_WRITER_H_
