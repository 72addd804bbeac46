/*
 * Recodes a string in two steps, with UTF-8 in between.
 */
#include "dumper/text_recoding.h"

#include "lmk/encoding.h"

namespace lmk {

std::string TextRecoding::Recode(std::string_view stored) const {
  std::string text;
  if (!overlay) {
    text = DecodeAuto(stored);
  } else if (overlay->utf8) {
    text = DecodeUtf8(stored).bytes;
  } else {
    text = DecodeCodePage(stored, overlay->page);
  }
  // The text is UTF-8 by now, so only a code page needs encoding.
  if (!output || output->utf8) return text;
  return EncodeCodePage(text, output->page).bytes;
}

}  // namespace lmk
