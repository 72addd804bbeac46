/*
 * Turns the text of XML elements into plain words. Trimming only narrows a view, while markup
 * removal builds a new string in two passes: the first drops tags and comments, the second decodes
 * references and folds blanks. The order matters, because a "<" that comes out of a reference must
 * never be taken for a tag.
 */
#include "lib/import/xml_text.h"

#include <cstdint>

#include "lib/text/utf8_sequence.h"

LMK_BEGIN_NAMESPACE

namespace {

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The tags after which HTML starts a new line: their words stay apart.
bool BreaksLine(std::string_view tag) {
  // The names are in lower case, so the caller lowers a tag before asking.
  static constexpr std::string_view kBreaking[] = {"br", "p",  "div", "li", "tr", "td", "th", "table", "ul",
                                                   "ol", "h1", "h2",  "h3", "h4", "h5", "h6", "hr", "dd", "dt"};
  for (std::string_view b : kBreaking) {
    if (b == tag) return true;
  }
  return false;
}

// The character of the reference that `text` begins with ("&amp;",
// "&#233;", "&#xE9;"), appended to `out`; its length, or 0 when `text`
// begins with no reference known here.
std::size_t DecodeReference(std::string_view text, std::string* out) {
  std::size_t semicolon = text.find(';');
  // A semicolon at 1 is the empty "&;". The longest code point, "&#x10FFFF;", has its semicolon at
  // 9, so 10 leaves room for one leading zero.
  if (semicolon == std::string_view::npos || semicolon < 2 || semicolon > 10) return 0;
  std::string_view body = text.substr(1, semicolon - 1);
  if (body[0] == '#') {
    bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    std::uint32_t c = 0;
    for (char d : digits) {
      int v = d >= '0' && d <= '9' ? d - '0' : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                                            : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
      if (v < 0) return 0;
      c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
      // Checked after each digit, so the next multiplication by 16 cannot overflow 32 bits.
      if (c > 0x10FFFF) return 0;
    }
    // Zero and the surrogates are refused; the reference then stays in the text as written.
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    AppendUtf8(c, out);
    return semicolon + 1;
  }
  struct Named {
    std::string_view name;
    std::uint32_t c;
  };
  static constexpr Named kNamed[] = {{"amp", '&'},     {"lt", '<'},      {"gt", '>'},     {"quot", '"'},
                                     {"apos", '\''},   {"nbsp", 0xA0},   {"copy", 0xA9},  {"reg", 0xAE},
                                     {"deg", 0xB0},    {"euro", 0x20AC}, {"ndash", 0x2013},
                                     {"mdash", 0x2014}, {"hellip", 0x2026}};
  // Names match by exact case: "&AMP;" is not decoded.
  for (const Named& n : kNamed) {
    if (n.name == body) {
      AppendUtf8(n.c, out);
      return semicolon + 1;
    }
  }
  return 0;
}

}  // namespace

// The result points into `text` and lives no longer than its bytes.
std::string_view TrimXmlText(std::string_view text) {
  while (!text.empty() && IsXmlBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string TextWithoutMarkup(std::string_view html) {
  // First the markup goes, then the references are decoded: "&lt;b&gt;"
  // is text that shows a tag, not a tag.
  std::string words;
  words.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    char c = html[i];
    if (c == '<' && html.substr(i, 4) == "<!--") {
      std::size_t end = html.find("-->", i + 4);
      // A comment that is never closed takes the rest of the text with it.
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    std::size_t end = std::string_view::npos;
    if (c == '<' && i + 1 < html.size() &&
        (IsLetter(html[i + 1]) || html[i + 1] == '/' || html[i + 1] == '!' || html[i + 1] == '?')) {
      end = html.find('>', i + 1);
    }
    if (end != std::string_view::npos) {
      // Steps over the slash of an end tag, so "</p>" gives "p" just as "<p>" does. The name stops
      // at the first other character: "<BR/>" gives "br".
      std::size_t start = i + 1 + (html[i + 1] == '/');
      std::string tag;
      for (std::size_t k = start; k < end && (IsLetter(html[k]) || (html[k] >= '0' && html[k] <= '9')); ++k) {
        tag.push_back(Lower(html[k]));
      }
      if (BreaksLine(tag)) words.push_back(' ');
      i = end + 1;
      continue;
    }
    words.push_back(c);
    ++i;
  }
  std::string decoded;
  decoded.reserve(words.size());
  // A blank is only remembered here and written before the next character, so blanks at either end
  // leave nothing.
  bool blank = false;
  for (std::size_t k = 0; k < words.size();) {
    char c = words[k];
    if (IsXmlBlank(c)) {
      blank = true;
      ++k;
      continue;
    }
    if (blank && !decoded.empty()) decoded.push_back(' ');
    blank = false;
    // Decoded characters are not read again: "&amp;lt;" becomes "&lt;", and a space from "&#32;"
    // is not folded.
    std::size_t taken = c == '&' ? DecodeReference(std::string_view(words).substr(k), &decoded) : 0;
    if (taken == 0) {
      decoded.push_back(c);
      taken = 1;
    }
    k += taken;
  }
  return decoded;
}

LMK_END_NAMESPACE
