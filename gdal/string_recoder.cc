/*
 * Converts an overlay's strings to and from UTF-8 by the mode that Set chooses: detection for each
 * string, UTF-8, or one code page. The two flags are never both set, and page_ counts only when
 * both are false. A refused name leaves the earlier mode in force.
 */
#include "gdal/string_recoder.h"

#include <utility>

#include "cpl_string.h"
#include "lmk/encoding.h"
#include "lmk/utf8.h"

namespace lmk::ogr {

bool StringRecoder::Set(const std::string& encoding, std::string* problem) {
  if (encoding.empty() || EQUAL(encoding.c_str(), "AUTO")) {
    encoding_ = "AUTO";
    auto_ = true;
    utf8_ = false;
    return true;
  }
  if (IsUtf8Name(encoding)) {
    encoding_ = CPL_ENC_UTF8;
    auto_ = false;
    utf8_ = true;
    return true;
  }
  std::optional<CodePage> page = FindCodePage(encoding);
  if (!page) {
    *problem = "ENCODING=" + encoding + " is no character set of an overlay: give AUTO, UTF-8 or one of " +
               std::string(CodePageNames());
    return false;
  }
  encoding_ = std::string(CodePageName(*page));
  auto_ = false;
  utf8_ = false;
  page_ = *page;
  return true;
}

std::string StringRecoder::ToUtf8(std::string_view bytes) const {
  if (auto_) return DecodeAuto(bytes);
  if (utf8_) return DecodeUtf8(bytes).bytes;
  return DecodeCodePage(bytes, page_);
}

std::string StringRecoder::FromUtf8(std::string_view text, bool* lost) const {
  *lost = false;
  // Detection applies to reading only; in AUTO mode text is written as UTF-8, unchanged.
  if (utf8_ || auto_) return std::string(text);
  RecodedString encoded = EncodeCodePage(text, page_);
  *lost = encoded.changed;
  return std::move(encoded.bytes);
}

}  // namespace lmk::ogr
