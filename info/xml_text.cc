#include "info/xml_text.h"

#include <cstdio>

#include "info/utf8.h"

namespace lmk {

namespace {

// U+FFFE and U+FFFF, the only characters of valid UTF-8 at or above U+0020
// that XML 1.0 forbids (surrogates are no valid UTF-8).
bool IsXmlNoncharacter(std::string_view text, std::size_t i) {
  return i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xEF &&
         static_cast<unsigned char>(text[i + 1]) == 0xBF &&
         (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE;
}

}  // namespace

void AppendXmlText(std::string_view text, std::string* out) {
  bool utf8 = IsValidUtf8(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    unsigned char b = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out->append("&amp;"); break;
      case '<': out->append("&lt;"); break;
      case '>': out->append("&gt;"); break;
      case '"': out->append("&quot;"); break;
      case '\'': out->append("&apos;"); break;
      default:
        if (b < 0x20 && c != '\t') {
          out->append("&#xFFFD;");
        } else if (b >= 0x80 && !utf8) {
          char ref[8];
          std::snprintf(ref, sizeof(ref), "&#x%02X;", b);
          out->append(ref);
        } else if (utf8 && IsXmlNoncharacter(text, i)) {
          out->append("&#xFFFD;");
          i += 2;
        } else {
          out->push_back(c);
        }
    }
  }
}

}  // namespace lmk
