#include "dumper/text_output.h"

#include <cstring>

namespace lmk {

void TextOutput::Text(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (!found) {
      writer_.Write(p, static_cast<std::size_t>(end - p));
      return;
    }
    const char* lineFeed = static_cast<const char*>(found);
    writer_.Write(p, static_cast<std::size_t>(lineFeed - p));
    writer_.Write("\r\n", 2);
    p = lineFeed + 1;
  }
}

}  // namespace lmk
