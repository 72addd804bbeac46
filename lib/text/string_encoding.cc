// The encoding half of lmk/encoding.h: UTF-8 text to the bytes of a page.
#include <algorithm>
#include <optional>

#include "lib/text/code_page_tables.h"
#include "lib/text/utf8_sequence.h"
#include "lmk/encoding.h"

LMK_BEGIN_NAMESPACE

namespace {

// The byte of `c` in `page`, if the page has it.
std::optional<unsigned char> PageByte(CodePage page, char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  const PageChar* chars = kCodePageChars[static_cast<std::size_t>(page)];
  const PageChar* end = chars + 128;
  const PageChar* found =
      std::lower_bound(chars, end, c, [](const PageChar& p, char32_t v) { return p.c < v; });
  if (found != end && found->c == c) return found->byte;
  return std::nullopt;
}

const char* FallbackText(char32_t c) {
  const CharFallback* end = kCharFallbacks + kCharFallbackCount;
  const CharFallback* found =
      std::lower_bound(kCharFallbacks, end, c, [](const CharFallback& f, char32_t v) { return f.from < v; });
  return found != end && found->from == c ? found->text : nullptr;
}

std::optional<char32_t> Composed(char32_t first, char32_t second) {
  const CharComposition* end = kCharCompositions + kCharCompositionCount;
  const CharComposition* found =
      std::lower_bound(kCharCompositions, end, first, [second](const CharComposition& p, char32_t f) {
        return p.first < f || (p.first == f && p.second < second);
      });
  if (found != end && found->first == first && found->second == second) return found->composed;
  return std::nullopt;
}

bool IsCombiningMark(char32_t c) {
  const CharRange* end = kCombiningMarks + kCombiningMarkCount;
  const CharRange* found =
      std::lower_bound(kCombiningMarks, end, c, [](const CharRange& r, char32_t v) { return r.last < v; });
  return found != end && found->first <= c;
}

// Appends `text` (UTF-8) in `page`, a character the page lacks by its own
// fallback when `deeper` allows one (Ǿ becomes Ø, and Ø becomes O where the
// page lacks it too). False, with nothing appended, when a character fits
// neither way.
bool AppendInPage(std::string_view text, CodePage page, bool deeper, std::string* out) {
  std::string piece;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceAt(text, i);
    const char32_t c = Utf8CodePoint(text, i, length);
    i += length;
    if (std::optional<unsigned char> b = PageByte(page, c)) {
      piece.push_back(static_cast<char>(*b));
      continue;
    }
    const char* fallback = deeper ? FallbackText(c) : nullptr;
    if (!fallback || !AppendInPage(fallback, page, false, &piece)) return false;
  }
  out->append(piece);
  return true;
}

}  // namespace

RecodedString EncodeCodePage(std::string_view text, CodePage page) {
  RecodedString result;
  result.bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceAt(text, i);
    char32_t c;
    if (length == 0) {
      c = CodePageChar(CodePage::kCp1252, static_cast<unsigned char>(text[i]));
      ++result.nonUtf8Bytes;
      ++i;
    } else {
      c = Utf8CodePoint(text, i, length);
      i += length;
    }
    // A letter given decomposed is the letter: the marks that follow it are
    // put together with it where Unicode composes them, and the others left
    // out, as the base letter of a character keeps none of its marks. No page
    // holds a combining mark of its own.
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80) {  // ASCII joins nothing
      const std::size_t next = Utf8SequenceAt(text, i);
      if (next == 0) break;
      const char32_t mark = Utf8CodePoint(text, i, next);
      if (std::optional<char32_t> composed = Composed(c, mark)) {
        c = *composed;
      } else if (IsCombiningMark(mark)) {
        result.changed = true;
      } else {
        break;
      }
      i += next;
    }
    if (std::optional<unsigned char> b = PageByte(page, c)) {
      result.bytes.push_back(static_cast<char>(*b));
      continue;
    }
    result.changed = true;
    const char* fallback = FallbackText(c);
    if (!fallback || !AppendInPage(fallback, page, true, &result.bytes)) result.bytes.push_back('?');
  }
  return result;
}

LMK_END_NAMESPACE
