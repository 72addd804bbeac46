#include "info/xml_text.h"

#include "lmk/encoding.h"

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
  const std::string utf8 = DecodeAuto(text);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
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
        } else if (IsXmlNoncharacter(utf8, i)) {
          out->append("&#xFFFD;");
          i += 2;
        } else {
          out->push_back(c);
        }
    }
  }
}

}  // namespace lmk
