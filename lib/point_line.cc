#include "lmk/point_line.h"

#include <cstring>

#include "lib/degree_text.h"

namespace lmk {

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

}  // namespace

void AppendPoiText(std::string* out, std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (!found) {
      out->append(p, end);
      return;
    }
    const char* lineFeed = static_cast<const char*>(found);
    out->append(p, lineFeed);
    out->append("\r\n", 2);
    p = lineFeed + 1;
  }
}

int PointLineStringCount(std::string_view second, std::string_view third) {
  return Qualifies(third) ? 3 : Qualifies(second) ? 2 : 1;
}

void AppendPointLine(std::string* out, std::int32_t x, std::int32_t y, CoordinateUnit unit,
                     const std::string_view* strings, int count) {
  char numbers[2 * kDegreeTextMax + 8];
  auto format = unit == CoordinateUnit::kUnit1e4 ? FormatDegrees4 : FormatDegrees5;
  std::size_t n = format(x, numbers);
  std::memcpy(numbers + n, " , ", 3);
  n += 3;
  n += format(y, numbers + n);
  out->append(numbers, n);
  for (int i = 0; i < count; ++i) {
    char quote = QuoteFor(strings[i]);
    const char open[4] = {' ', ',', ' ', quote};
    out->append(open, 4);
    AppendPoiText(out, strings[i]);
    out->push_back(quote);
  }
  out->append("\r\n", 2);
}

void AppendPointLine(std::string* out, const LmkRecord& point) {
  const std::string_view strings[3] = {point.name, point.second, point.third};
  int count = point.type == kLmkExtendedPoint ? PointLineStringCount(point.second, point.third) : 1;
  AppendPointLine(out, point.x, point.y, CoordinateUnit::kUnit1e5, strings, count);
}

}  // namespace lmk
