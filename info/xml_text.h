// Text inside an XML (SVG) document: markup characters escaped, and every
// character one that XML 1.0 allows.
#ifndef LMK_INFO_XML_TEXT_H_
#define LMK_INFO_XML_TEXT_H_

#include <string>
#include <string_view>

namespace lmk {

// Appends `text` for use in character data or a quoted attribute, decoded
// by the readers' AUTO rule: valid UTF-8 stays as it is, text that is not is
// read as CP1252. What XML 1.0 cannot hold becomes U+FFFD: control bytes
// (line feeds and carriage returns too; tab stays) and U+FFFE and U+FFFF.
void AppendXmlText(std::string_view text, std::string* out);

}  // namespace lmk

#endif  // LMK_INFO_XML_TEXT_H_
