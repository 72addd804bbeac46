#include "gdal/string_recoder.h"

#include "cpl_conv.h"
#include "cpl_error.h"
#include "cpl_string.h"
#include "lib/text/code_page_name.h"

namespace lmk::ogr {

namespace {

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsUtf8(std::string_view s) { return CPLIsUTF8(s.data(), static_cast<int>(s.size())) != 0; }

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

// CP1252 leaves five bytes undefined; they are read as the C1 controls of the
// same value (as web browsers do) so that no byte of a name is lost.
bool IsUndefinedInCp1252(unsigned char b) {
  return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  std::string run;
  auto flush = [&] {
    if (!run.empty()) out += Recode(run, "CP1252", CPL_ENC_UTF8);
    run.clear();
  };
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    if (IsUndefinedInCp1252(b)) {
      flush();
      out += static_cast<char>(0xC2);
      out += c;
    } else {
      run += c;
    }
  }
  flush();
  return out;
}

// Bytes that are not UTF-8 become U+FFFD, so that what is handed to OGR as
// UTF-8 is UTF-8.
std::string MendUtf8(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n > 0 && i + n <= bytes.size() && IsUtf8(bytes.substr(i, n))) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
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
  // Each byte from 0x80 up as UTF-8, asked of iconv once; a byte the page
  // leaves undefined is the character of its value (CP1252's 0x81 is
  // U+0081), so that no byte of a name is lost.
  high_.assign(128, std::string());
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    std::string utf8 = Recode(byte, encoding_.c_str(), CPL_ENC_UTF8);
    if (utf8.empty() || !IsUtf8(utf8) || IsAscii(utf8)) {
      utf8 = {static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
    }
    high_[static_cast<std::size_t>(b - 0x80)] = utf8;
  }
  return true;
}

std::string StringRecoder::ToUtf8(std::string_view bytes) const {
  if (IsAscii(bytes)) return std::string(bytes);
  if (auto_) return IsUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
  if (utf8_) return IsUtf8(bytes) ? std::string(bytes) : MendUtf8(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      out += high_[b - 0x80];
    }
  }
  return out;
}

std::string StringRecoder::FromUtf8(std::string_view text, bool* lost) const {
  *lost = false;
  if (utf8_ || auto_ || IsAscii(text)) return std::string(text);
  std::string source(text);
  std::string out = Recode(source, CPL_ENC_UTF8, encoding_.c_str());
  // A character without a form in the target is left out by the recoding:
  // the way back then differs.
  if (IsUtf8(source) && Recode(out, encoding_.c_str(), CPL_ENC_UTF8) != source) *lost = true;
  return out;
}

}  // namespace lmk::ogr
