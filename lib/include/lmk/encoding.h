// The 8-bit strings of an overlay as UTF-8, and UTF-8 text as the bytes of a
// code page. Every code page maps each byte it leaves undefined to the
// character of the same value and back (CP1252's 0x81 is U+0081), so that
// decoding never loses a byte.
//
//   std::string name = lmk::DecodeAuto(point.name);
//   lmk::RecodedString stored = lmk::EncodeCodePage(name, lmk::CodePage::kCp1250);
#ifndef LMK_ENCODING_H_
#define LMK_ENCODING_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "lmk/code_page.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

struct RecodedString {
  std::string bytes;
  // A character of the source could not be kept as it was: it became its
  // base letters, an ASCII stand-in or "?".
  bool changed = false;
  // Bytes of the source that were not part of valid UTF-8 and were read as
  // CP1252.
  std::size_t nonUtf8Bytes = 0;
};

// The readers' rule for a string whose code page nobody named: valid UTF-8
// that holds a byte above ASCII is UTF-8, any other string is CP1252.
[[nodiscard]] LMK_API std::string DecodeAuto(std::string_view bytes);

// A string kept in `page`, as UTF-8.
[[nodiscard]] LMK_API std::string DecodeCodePage(std::string_view bytes, CodePage page);

// A string meant as UTF-8: every valid sequence stays, every other byte is
// read as CP1252. Never `changed`.
[[nodiscard]] LMK_API RecodedString DecodeUtf8(std::string_view bytes);

// UTF-8 text (invalid bytes read as CP1252) as the bytes of `page`. A
// character the page has is kept, also when given decomposed (u and a
// combining diaeresis are ü); a letter it lacks becomes its base letters
// (Ł to L, œ to oe, ź to z) where the page holds them; typographic quotes,
// dashes, the ellipsis and the no-break space become ASCII; any other
// character becomes one "?".
[[nodiscard]] LMK_API RecodedString EncodeCodePage(std::string_view text, CodePage page);

LMK_END_NAMESPACE

#endif  // LMK_ENCODING_H_
