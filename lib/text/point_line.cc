#include "lmk/point_line.h"

#include <cstring>

#include "lib/text/degree_text.h"
#include "lib/text/point_line_put.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

// A further string is worth a field unless it is empty or a single blank.
bool Qualifies(std::string_view s) { return !s.empty() && s != " "; }

// The bytes a string's field depends on, marked so that one look-up per
// byte tells them all: the zero that ends a string in a record's body, the
// two quotes and the line feed.
enum : unsigned char { kZeroByte = 1, kDoubleQuote = 2, kSingleQuote = 4, kLineFeed = 8 };

struct ByteMarks {
  unsigned char of[256];
};

constexpr ByteMarks MakeByteMarks() {
  ByteMarks m{};
  m.of[0] = kZeroByte;
  m.of[static_cast<unsigned char>('"')] = kDoubleQuote;
  m.of[static_cast<unsigned char>('\'')] = kSingleQuote;
  m.of[static_cast<unsigned char>('\n')] = kLineFeed;
  return m;
}

constexpr ByteMarks kMarks = MakeByteMarks();

// The quote a string is written in, by the marks of its bytes. The text has
// no escapes, so a string holding a double quote reads back only between
// single quotes; one holding both kinds cannot be quoted and keeps the
// double quotes.
char QuoteFor(unsigned marks) { return (marks & (kDoubleQuote | kSingleQuote)) == kDoubleQuote ? '\'' : '"'; }

// Writes `text` at `p` with every line feed as "\r\n" and returns the end;
// room for twice its length is enough.
char* PutPoiText(char* p, std::string_view text) {
  const char* from = text.data();
  const char* end = from + text.size();
  while (from < end) {
    const void* found = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
    const char* stop = found ? static_cast<const char*>(found) : end;
    std::memcpy(p, from, static_cast<std::size_t>(stop - from));
    p += stop - from;
    if (!found) break;
    *p++ = '\r';
    *p++ = '\n';
    from = stop + 1;
  }
  return p;
}

// Writes the field of `text` at `p`: the separator, the text in its quote
// (every line feed as "\r\n"), and returns the end. `text` was already
// copied, unchanged, after the separator, and `marks` are those of its bytes.
char* CloseField(char* p, std::string_view text, unsigned marks) {
  char* end = p + 4 + text.size();
  // A line feed moves what follows it; rare enough to write the text again.
  if (marks & kLineFeed) end = PutPoiText(p + 4, text);
  const char quote = QuoteFor(marks);
  const char open[4] = {' ', ',', ' ', quote};
  std::memcpy(p, open, 4);
  *end++ = quote;
  return end;
}

// Writes the field of `text` at `p` and returns its end. The bytes are
// copied and looked at in one pass.
char* PutField(char* p, std::string_view text) {
  char* to = p + 4;
  unsigned marks = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    marks |= kMarks.of[c];
    to[i] = static_cast<char>(c);
  }
  return CloseField(p, text, marks);
}

char* PutCoordinates(char* p, std::int32_t x, std::int32_t y, CoordinateUnit unit) {
  if (unit == CoordinateUnit::kUnit1e4) {
    p += FormatDegrees4(x, p);
    std::memcpy(p, " , ", 3);
    return p + 3 + FormatDegrees4(y, p + 3);
  }
  p += FormatDegrees5(x, p);
  std::memcpy(p, " , ", 3);
  return p + 3 + FormatDegrees5(y, p + 3);
}

void AppendLine(std::string* out, std::int32_t x, std::int32_t y, CoordinateUnit unit,
                const std::string_view* strings, int count) {
  std::size_t at = out->size();
  out->resize(at + PointLineRoom(strings, count));
  char* end = PutPointLine(out->data() + at, x, y, unit, strings, count);
  out->resize(static_cast<std::size_t>(end - out->data()));
}

}  // namespace

void AppendPoiText(std::string* out, std::string_view text) {
  std::size_t at = out->size();
  out->resize(at + 2 * text.size());
  char* end = PutPoiText(out->data() + at, text);
  out->resize(static_cast<std::size_t>(end - out->data()));
}

int PointLineStringCount(std::string_view second, std::string_view third) {
  return Qualifies(third) ? 3 : Qualifies(second) ? 2 : 1;
}

std::size_t PointLineRoom(const std::string_view* strings, int count) {
  std::size_t room = 2 * kDegreeTextMax + 3 + 2;
  for (int i = 0; i < count; ++i) room += 5 + 2 * strings[i].size();
  return room;
}

char* PutPointLine(char* p, std::int32_t x, std::int32_t y, CoordinateUnit unit,
                   const std::string_view* strings, int count) {
  p = PutCoordinates(p, x, y, unit);
  for (int i = 0; i < count; ++i) p = PutField(p, strings[i]);
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

char* PutNameLine(char* p, std::int32_t x, std::int32_t y, const char* name, std::size_t room) {
  p = PutCoordinates(p, x, y, CoordinateUnit::kUnit1e5);
  char* to = p + 4;
  unsigned marks = 0;
  std::size_t n = 0;
  // Eight bytes at a time while none of them is marked: a word holds a
  // marked byte exactly when one of its bytes xor the mark's is zero.
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  auto hasZeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  while (room - n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, name + n, 8);
    if (hasZeroByte(word) | hasZeroByte(word ^ ('"' * kOnes)) | hasZeroByte(word ^ ('\'' * kOnes)) |
        hasZeroByte(word ^ ('\n' * kOnes))) {
      break;
    }
    std::memcpy(to + n, &word, 8);
    n += 8;
  }
  for (; n < room; ++n) {
    const unsigned char c = static_cast<unsigned char>(name[n]);
    const unsigned mark = kMarks.of[c];
    if (mark & kZeroByte) break;
    marks |= mark;
    to[n] = static_cast<char>(c);
  }
  p = CloseField(p, std::string_view(name, n), marks);
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

char* PutPointLine(char* p, const LmkRecord& point) {
  const std::string_view strings[3] = {point.name, point.second, point.third};
  int count = point.type == kLmkExtendedPoint ? PointLineStringCount(point.second, point.third) : 1;
  return PutPointLine(p, point.x, point.y, CoordinateUnit::kUnit1e5, strings, count);
}

void AppendPointLine(std::string* out, const LmkRecord& point) {
  const std::string_view strings[3] = {point.name, point.second, point.third};
  int count = point.type == kLmkExtendedPoint ? PointLineStringCount(point.second, point.third) : 1;
  AppendLine(out, point.x, point.y, CoordinateUnit::kUnit1e5, strings, count);
}

void AppendPointLine(std::string* out, std::int32_t x, std::int32_t y, CoordinateUnit unit,
                     std::string_view name) {
  AppendLine(out, x, y, unit, &name, 1);
}

void AppendPointLine(std::string* out, std::int32_t x, std::int32_t y, CoordinateUnit unit,
                     std::string_view name, std::string_view second) {
  const std::string_view strings[2] = {name, second};
  AppendLine(out, x, y, unit, strings, 2);
}

void AppendPointLine(std::string* out, std::int32_t x, std::int32_t y, CoordinateUnit unit,
                     std::string_view name, std::string_view second, std::string_view third) {
  const std::string_view strings[3] = {name, second, third};
  AppendLine(out, x, y, unit, strings, 3);
}

LMK_END_NAMESPACE
