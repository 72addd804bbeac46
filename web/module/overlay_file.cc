/*
 * Loads a whole overlay file into memory and decodes its stored strings. ReadOverlayFileDecoded
 * settles the encoding first, so an unknown name fails before the file is opened; the caller then
 * passes each string through the StringDecoding it filled. Failures give an empty optional and a
 * reason in *error.
 */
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
  // The name alone decides the kind; the contents are not looked at.
  file.kind = NamesLmqOverlay(path) ? OverlayKind::kLmq : OverlayKind::kLmk;
  // In one piece when the size is known: the overlay of a million points
  // is 40 MB, which appended piece by piece is copied over and over.
  long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  bool failed = size < 0 || std::fseek(f, 0, SEEK_SET) != 0;
  if (!failed) {
    file.bytes.resize(static_cast<std::size_t>(size));
    failed = std::fread(file.bytes.data(), 1, file.bytes.size(), f) != file.bytes.size();
  }
  // Whatever follows (a file still growing) as it comes.
  char buffer[1 << 16];
  std::size_t n;
  while (!failed && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) file.bytes.append(buffer, n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  failed = failed || std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  return file;
}

std::string StringDecoding::Decode(std::string_view stored) const {
  // UTF-8 goes before a code page; with neither set, DecodeAuto decides.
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

std::optional<OverlayFile> ReadOverlayFileDecoded(const std::string& path, const char* encoding,
                                                  StringDecoding* decoding, std::string* error) {
  // A null name counts as AUTO and parses, so the message below never appends a null pointer.
  if (!ParseStringDecoding(encoding, decoding)) {
    *error = std::string("unknown encoding ") + encoding;
    return std::nullopt;
  }
  return ReadOverlayFile(path, error);
}

}  // namespace lmk::web
