#include "gdal/string_recoder.h"

#include "cpl_conv.h"
#include "cpl_error.h"
#include "cpl_string.h"
#include "lmk/encoding.h"
#include "lmk/utf8.h"

namespace lmk::ogr {

namespace {

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// CPLRecode reports characters it cannot convert once per process as a
// warning; the callers here judge the result themselves.
struct QuietErrors {
  QuietErrors() { CPLPushErrorHandler(CPLQuietErrorHandler); }
  ~QuietErrors() { CPLPopErrorHandler(); }
};

std::string Recode(const std::string& s, const char* from, const char* to) {
  QuietErrors quiet;
  char* out = CPLRecode(s.c_str(), from, to);
  std::string result = out ? out : "";
  CPLFree(out);
  return result;
}

}  // namespace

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
  if (utf8_ || auto_ || IsAscii(text)) return std::string(text);
  std::string source(text);
  std::string out = Recode(source, CPL_ENC_UTF8, encoding_.c_str());
  // A character without a form in the target is left out by the recoding:
  // the way back then differs.
  if (IsValidUtf8(source) && Recode(out, encoding_.c_str(), CPL_ENC_UTF8) != source) *lost = true;
  return out;
}

}  // namespace lmk::ogr
