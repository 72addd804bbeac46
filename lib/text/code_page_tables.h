// The generated tables of the overlay's code pages (code_page_tables.cc, made
// by make_code_pages.py): what each byte from 0x80 up stands for, what a
// character a page lacks falls back to, and how decomposed letters are put
// together.
#ifndef LMK_LIB_TEXT_CODE_PAGE_TABLES_H_
#define LMK_LIB_TEXT_CODE_PAGE_TABLES_H_

#include <cstddef>

#include "lmk/code_page.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

inline constexpr std::size_t kCodePageCount = 9;

// Per page in the order of lmk::CodePage, the character of bytes 0x80-0xFF;
// an undefined byte is the character of its own value.
extern const char16_t kCodePageHighHalves[kCodePageCount][128];

// The character of byte `b` in `page`.
inline char32_t CodePageChar(CodePage page, unsigned char b) {
  return b < 0x80 ? b : kCodePageHighHalves[static_cast<std::size_t>(page)][b - 0x80];
}

// A character of a page and its byte.
struct PageChar {
  char16_t c;
  unsigned char byte;
};

// Per page, its characters from byte 0x80 up, sorted by character.
extern const PageChar kCodePageChars[kCodePageCount][128];

// A character and the UTF-8 text that stands in for it in a page that lacks
// it: base letters, or ASCII for typographic punctuation.
struct CharFallback {
  char32_t from;
  const char* text;
};

// Sorted by `from`.
extern const CharFallback kCharFallbacks[];
extern const std::size_t kCharFallbackCount;

// A character and a combining mark that together are `composed`.
struct CharComposition {
  char32_t first, second, composed;
};

// Sorted by `first`, then `second`.
extern const CharComposition kCharCompositions[];
extern const std::size_t kCharCompositionCount;

struct CharRange {
  char32_t first, last;
};

// The combining marks (Unicode's categories Mn, Mc and Me), in order.
extern const CharRange kCombiningMarks[];
extern const std::size_t kCombiningMarkCount;

LMK_END_NAMESPACE

#endif  // LMK_LIB_TEXT_CODE_PAGE_TABLES_H_
