#include "builder/category_file.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "lib/byte_order.h"
#include "lib/record_table.h"

namespace lmk {

std::size_t EntrySize(std::string_view name, std::string_view second, std::string_view third) {
  return 8 + name.size() + second.size() + third.size() + 3;
}

bool EntryFits(std::string_view name, std::string_view second, std::string_view third) {
  return EntrySize(name, second, third) <= static_cast<std::size_t>(kMaxEntrySize);
}

bool CategoryFileWriter::Create(const std::string& path) {
  count_ = 0;
  box_ = BoundingBox();
  extended_ = false;
  return file_.Open(path);
}

void CategoryFileWriter::AppendPointEntry(std::int32_t x, std::int32_t y, std::string_view name,
                                          std::string_view second, std::string_view third) {
  std::size_t size = EntrySize(name, second, third);
  if (second.size() + third.size() > 0) extended_ = true;

  // The entry is formed in one piece, on the stack for every entry an
  // importer can make.
  unsigned char local[12 + 4096 + 3];
  std::vector<unsigned char> large;
  unsigned char* entry = local;
  if (size + 4 > sizeof(local)) {
    large.resize(size + 4);
    entry = large.data();
  }
  WriteLe32(entry, static_cast<std::int32_t>(size));
  WriteLe32(entry + 4, x);
  WriteLe32(entry + 8, y);
  unsigned char* p = entry + 12;
  for (std::string_view s : {name, second, third}) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    p += s.size();
    *p++ = 0;
  }
  file_.Write(entry, size + 4);

  // The first point gets a margin of one unit on every side; later points
  // only push an edge out to their own coordinate.
  if (count_ == 0) {
    box_.east = x + 1;
    box_.west = x - 1;
    box_.north = y + 1;
    box_.south = y - 1;
  } else {
    if (x < box_.west) box_.west = x;
    if (x > box_.east) box_.east = x;
    if (y < box_.south) box_.south = y;
    if (y > box_.north) box_.north = y;
  }
  ++count_;
}

bool CategoryFileWriter::WriteCategoryTrailer() {
  file_.WriteLe32(count_);
  file_.WriteLe32(box_.east);
  file_.WriteLe32(box_.north);
  file_.WriteLe32(box_.west);
  file_.WriteLe32(box_.south);
  return file_.Close();
}

}  // namespace lmk
