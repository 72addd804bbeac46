/*
 * Writes imported points to a work file as they arrive and gathers their count and box on the way,
 * since the trailer comes last. Create comes first, and WriteCategoryTrailer ends the file.
 */
#include "builder/category_file.h"

#include <vector>

namespace lmk {

bool CategoryFileWriter::Create(const std::string& path) {
  // Cleared so that a second file does not inherit the first one's count, box or flag.
  box_ = ImportBounds();
  extended_ = false;
  return file_.Open(path);
}

void CategoryFileWriter::AppendPointEntry(std::int32_t x, std::int32_t y, std::string_view name,
                                          std::string_view second, std::string_view third) {
  if (second.size() + third.size() > 0) extended_ = true;

  // The entry is formed in one piece, on the stack for every entry an
  // importer can make.
  std::size_t length = CategoryEntryLength(name, second, third);
  unsigned char local[12 + 4096 + 3];
  std::vector<unsigned char> large;
  unsigned char* entry = local;
  // A longer entry goes to the heap, so no length overruns the local buffer.
  if (length > sizeof(local)) {
    large.resize(length);
    entry = large.data();
  }
  FormCategoryEntry(entry, x, y, name, second, third);
  file_.Write(entry, length);
  box_.Add(x, y);
}

bool CategoryFileWriter::WriteCategoryTrailer() {
  file_.WriteLe32(box_.count);
  file_.WriteLe32(box_.box.east);
  file_.WriteLe32(box_.box.north);
  file_.WriteLe32(box_.box.west);
  file_.WriteLe32(box_.box.south);
  return file_.Close();
}

}  // namespace lmk
