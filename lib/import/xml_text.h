// The text of GPX and KML elements as it goes into an overlay: without the
// blanks around it, and for KML's descriptions (HTML, often in CDATA)
// without their markup.
#ifndef LMK_LIB_IMPORT_XML_TEXT_H_
#define LMK_LIB_IMPORT_XML_TEXT_H_

#include <string>
#include <string_view>

#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// `text` without the spaces, tabs, carriage returns and line feeds at its
// ends.
std::string_view TrimXmlText(std::string_view text);

// The words of an HTML fragment: tags and comments removed (a tag that
// breaks a line, as <br> or <p>, leaves a space), character references
// and the usual named entities decoded, each run of blanks one space,
// trimmed. A "<" that begins no tag ("a < b", or one never closed by
// ">") is kept.
std::string TextWithoutMarkup(std::string_view html);

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_XML_TEXT_H_
