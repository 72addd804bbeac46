// Turns the 8-bit strings of an overlay into UTF-8 for OGR and back. The
// format names no character set: older files hold CP1252 (Windows Latin-1),
// newer ones UTF-8. Reading decodes as every reader of the library does.
#ifndef LMK_GDAL_STRING_RECODER_H_
#define LMK_GDAL_STRING_RECODER_H_

#include <string>
#include <string_view>

#include "lmk/code_page.h"

namespace lmk::ogr {

class StringRecoder {
 public:
  // `encoding` is "AUTO" (each string on its own: valid UTF-8 that holds a
  // byte above ASCII is UTF-8, any other is read as CP1252), "UTF-8" (bytes
  // that are not UTF-8 read as CP1252), or one of the 8-bit code pages of
  // lmk/code_page.h by any of its names. False, with `problem` set (one line
  // that lists the names taken), for any other.
  bool Set(const std::string& encoding, std::string* problem);

  const std::string& encoding() const { return encoding_; }
  bool isUtf8() const { return utf8_; }

  // The overlay's bytes as UTF-8. encoding() is then "AUTO", "UTF-8" or the
  // code page's name as iconv spells it.
  std::string ToUtf8(std::string_view bytes) const;

  // UTF-8 from OGR as the overlay's bytes. `lost` is set when a character has
  // no form in the encoding and was left out.
  std::string FromUtf8(std::string_view text, bool* lost) const;

 private:
  std::string encoding_ = "AUTO";
  bool auto_ = true;
  bool utf8_ = false;
  CodePage page_ = CodePage::kCp1252;
};

}  // namespace lmk::ogr

#endif  // LMK_GDAL_STRING_RECODER_H_
