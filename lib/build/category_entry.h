// The size of a point as a category entry, the form the record table reads
// from a byte source: a signed 32-bit size (8 plus the three strings with
// their zero bytes), x, y, then the three zero-terminated strings; whether
// a point fits one. And the box that the imports of one category give.
#ifndef LMK_LIB_CATEGORY_ENTRY_H_
#define LMK_LIB_CATEGORY_ENTRY_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lmk/bounding_box.h"
#include "lmk/overlay_builder.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Bytes of the entry of a point with these strings, its size field included.
inline std::size_t CategoryEntryLength(std::string_view name, std::string_view second,
                                       std::string_view third) {
  return 12 + name.size() + second.size() + third.size() + 3;
}

// The size field of the entry for these strings: the coordinates and each
// string with its zero byte.
inline std::size_t EntrySize(std::string_view name, std::string_view second,
                             std::string_view third) {
  return CategoryEntryLength(name, second, third) - 4;
}

// True when the record table can read the entry for these strings back.
inline bool EntryFits(std::string_view name, std::string_view second, std::string_view third) {
  return EntrySize(name, second, third) <= static_cast<std::size_t>(kMaxPointEntry);
}

// The box of the imported points: the first point with a margin of one unit
// on every side; each later point only pushes an edge out to its own
// coordinate.
struct ImportBounds {
  std::int32_t count = 0;
  BoundingBox box;

  void Add(std::int32_t x, std::int32_t y) {
    if (count == 0) {
      box = {x + 1, y + 1, x - 1, y - 1};
    } else {
      if (x < box.west) box.west = x;
      if (x > box.east) box.east = x;
      if (y < box.south) box.south = y;
      if (y > box.north) box.north = y;
    }
    ++count;
  }
};

// The root box of a category's tree: the import box widened by one unit on
// every side, so that every point lies strictly inside.
inline BoundingBox CategoryBox(const BoundingBox& import) {
  return {import.east + 1, import.north + 1, import.west - 1, import.south - 1};
}

LMK_END_NAMESPACE

#endif  // LMK_LIB_CATEGORY_ENTRY_H_
