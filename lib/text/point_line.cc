#include "lmk/point_line.h"

#include <cstring>

#include "lib/text/degree_text.h"
#include "lib/text/point_line_put.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

// A further string is worth a field unless it is empty or a single blank.
bool Qualifies(std::string_view s) { return !s.empty() && s != " "; }

// The quote a string is written in. The text has no escapes, so a string
// holding a double quote reads back only between single quotes; one holding
// both kinds cannot be quoted and keeps the double quotes.
char QuoteFor(std::string_view s) {
  if (s.find('"') == std::string_view::npos || s.find('\'') != std::string_view::npos) return '"';
  return '\'';
}

// Writes `text` at `p` with every line feed as "\r\n" and returns the end;
// room for twice its length is enough.
char* PutPoiText(char* p, std::string_view text) {
  if (text.size() <= 32) {
    // Most names are short: one pass copies them and watches for line feeds.
    for (char c : text) {
      if (c == '\n') *p++ = '\r';
      *p++ = c;
    }
    return p;
  }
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
  auto format = unit == CoordinateUnit::kUnit1e4 ? FormatDegrees4 : FormatDegrees5;
  p += format(x, p);
  std::memcpy(p, " , ", 3);
  p += 3;
  p += format(y, p);
  for (int i = 0; i < count; ++i) {
    char quote = QuoteFor(strings[i]);
    const char open[4] = {' ', ',', ' ', quote};
    std::memcpy(p, open, 4);
    p = PutPoiText(p + 4, strings[i]);
    *p++ = quote;
  }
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
