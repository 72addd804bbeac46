/*
 * Lays out one category entry in a buffer of the caller's, which must have room for
 * CategoryEntryLength bytes.
 */
#include "lib/build/category_entry.h"

#include <cstring>
#include <initializer_list>

#include "lib/io/byte_order.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

void FormCategoryEntry(unsigned char* out, std::int32_t x, std::int32_t y, std::string_view name,
                       std::string_view second, std::string_view third) {
  WriteLe32(out, static_cast<std::int32_t>(EntrySize(name, second, third)));
  WriteLe32(out + 4, x);
  WriteLe32(out + 8, y);
  unsigned char* p = out + 12;
  for (std::string_view s : {name, second, third}) {
    // An empty view's data may be null, which memcpy must not be given.
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    p += s.size();
    *p++ = 0;
  }
}

LMK_END_NAMESPACE
