#include "web/module/overlay_file.h"

#include <cstdio>
#include <cstring>

#include "lmk/encoding.h"

namespace lmk::web {

std::optional<OverlayFile> ReadOverlayFile(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = "cannot open " + path;
    return std::nullopt;
  }
  OverlayFile file;
  file.kind = NamesLmqOverlay(path) ? OverlayKind::kLmq : OverlayKind::kLmk;
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) file.bytes.append(buffer, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  return file;
}

std::string StringDecoding::Decode(std::string_view stored) const {
  if (utf8) return DecodeUtf8(stored).bytes;
  return page ? DecodeCodePage(stored, *page) : DecodeAuto(stored);
}

bool ParseStringDecoding(const char* name, StringDecoding* decoding) {
  *decoding = StringDecoding{};
  if (!name || !*name || std::strcmp(name, "AUTO") == 0) return true;
  if (IsUtf8Name(name)) {
    decoding->utf8 = true;
    return true;
  }
  decoding->page = FindCodePage(name);
  return decoding->page.has_value();
}

}  // namespace lmk::web
