// Writes the points of an overlay as CSV in UTF-8, one row a point, after a
// header row: longitude,latitude,name,second,third.
//
//   overlay_to_csv OVERLAY > points.csv
//
// A name holding ".lmq" is read as LMQ, any other as LMK (as LmkText
// decides). The overlay's strings are 8-bit: a string that is valid UTF-8
// and holds a byte above ASCII is taken as UTF-8, any other as CP1252, the
// code page devices read them in.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "lmk/lmk.h"

namespace {

// CP1252's characters at 0x80 to 0x9F; the five bytes it leaves undefined
// stand for the code points of the same number.
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string* out, std::uint32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// True when `s` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsUtf8(std::string_view s, bool* aboveAscii) {
  *aboveAscii = false;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    *aboveAscii = true;
    std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (n == 0 || b > 0xF4 || i + n > s.size()) return false;
    std::uint32_t c = b & (0x3F >> (n - 1));
    for (std::size_t k = 1; k < n; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    i += n;
  }
  return true;
}

std::string ToUtf8(std::string_view s) {
  bool aboveAscii = false;
  if (IsUtf8(s, &aboveAscii)) return std::string(s);
  std::string out;
  for (char ch : s) {
    unsigned char b = static_cast<unsigned char>(ch);
    AppendUtf8(&out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
  }
  return out;
}

// One CSV field: quoted when it holds a comma, a quote or a line end.
void AppendField(std::string* row, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    row->append(text.data(), text.size());
    return;
  }
  *row += '"';
  for (char c : text) {
    if (c == '"') *row += '"';
    *row += c;
  }
  *row += '"';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: overlay_to_csv OVERLAY\n");
    return 2;
  }
  lmk::FileSource file;
  if (lmk::Error error = file.Open(argv[1])) {
    std::fprintf(stderr, "overlay_to_csv: %s: %s\n", argv[1], error.reason.c_str());
    return 1;
  }
  lmk::OverlayKind kind = lmk::NamesLmqOverlay(argv[1]) ? lmk::OverlayKind::kLmq : lmk::OverlayKind::kLmk;
  lmk::OverlayPoints points = lmk::OpenOverlay(file, kind);

  std::string row = "longitude,latitude,name,second,third\n";
  long long count = 0;
  char number[64];
  for (const lmk::OverlayPoint& p : points) {
    // Five decimals show 1e-5 degree exactly; a coarser LMQ point has four.
    int decimals = p.unit == lmk::CoordinateUnit::kUnit1e4 ? 4 : 5;
    std::snprintf(number, sizeof(number), "%.*f,%.*f,", decimals, p.longitude(), decimals, p.latitude());
    row += number;
    AppendField(&row, ToUtf8(p.name));
    row += ',';
    AppendField(&row, ToUtf8(p.second));
    row += ',';
    AppendField(&row, ToUtf8(p.third));
    row += '\n';
    if (row.size() > (1 << 16)) {
      std::fwrite(row.data(), 1, row.size(), stdout);
      row.clear();
    }
    ++count;
  }
  std::fwrite(row.data(), 1, row.size(), stdout);
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "overlay_to_csv: could not write the output\n");
    return 1;
  }
  if (points.error()) {
    // The points before the damage are written; the fault is told.
    std::fprintf(stderr, "overlay_to_csv: %s: %s at offset %lld, after %lld points\n", argv[1],
                 points.error().reason.c_str(), static_cast<long long>(points.error().offset), count);
    return 1;
  }
  std::fprintf(stderr, "%lld points\n", count);
  return 0;
}
