#include "info/xml_text.h"

#include <cstdio>

#include "info/utf8.h"

namespace lmk {

void AppendXmlText(std::string_view text, std::string* out) {
  bool utf8 = IsValidUtf8(text);
  for (char c : text) {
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
        } else {
          out->push_back(c);
        }
    }
  }
}

}  // namespace lmk
