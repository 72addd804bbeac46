// An overlay's points as CSV or GeoJSON, in file order, written so that
// LmkBuild's importers read them back into the same points: the columns and
// properties take the importers' first names (name, second, third, lon,
// lat), the strings are UTF-8 as those importers expect, and coordinates are
// written with exactly the decimals of the stored unit, so that no rounding
// moves a point.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "lmk/overlay.h"
#include "web/module/overlay_file.h"

namespace {

enum Format { kCsv = 0, kGeoJson = 1 };

// Stored units as degrees: "-4.89000" for -489000 in 1e-5 degree.
std::string Degrees(std::int32_t units, lmk::CoordinateUnit unit) {
  const int digits = unit == lmk::CoordinateUnit::kUnit1e4 ? 4 : 5;
  const std::int64_t scale = digits == 4 ? 10000 : 100000;
  std::int64_t magnitude = units < 0 ? -static_cast<std::int64_t>(units) : units;
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%0*lld", units < 0 ? "-" : "", static_cast<long long>(magnitude / scale),
                digits, static_cast<long long>(magnitude % scale));
  return text;
}

void AppendCsvCell(std::string* out, const std::string& cell) {
  bool quote = cell.find_first_of(",\"\r\n") != std::string::npos || (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
  if (!quote) {
    *out += cell;
    return;
  }
  *out += '"';
  for (char c : cell) {
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

void AppendJsonString(std::string* out, const std::string& text) {
  *out += '"';
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      *out += escape;
    } else {
      *out += c;
    }
  }
  *out += '"';
}

std::string gExportError;

}  // namespace

extern "C" {

// Writes the points of the overlay at `path` to `outputPath` in `format`
// (0 CSV, 1 GeoJSON), the strings decoded as `encoding` says. Returns the
// number of points, or -1 with the reason in lmk_web_export_error(). A fault
// of the file ends the points where LmkText's dump ends, and is reported.
EMSCRIPTEN_KEEPALIVE int lmk_web_export(const char* path, int format, const char* encoding, const char* outputPath) {
  gExportError.clear();
  lmk::web::StringDecoding decoding;
  std::optional<lmk::web::OverlayFile> file = lmk::web::ReadOverlayFileDecoded(path, encoding, &decoding, &gExportError);
  if (!file) return -1;
  std::string out = format == kCsv ? "name,second,third,lon,lat\r\n" : "{\"type\":\"FeatureCollection\",\"features\":[";
  lmk::MemorySource source(file->bytes);
  lmk::OverlayPoints points = lmk::OpenOverlay(source, file->kind);
  int count = 0;
  for (const lmk::OverlayPoint& p : points) {
    const std::string name = decoding.Decode(p.name), second = decoding.Decode(p.second),
                      third = decoding.Decode(p.third);
    const std::string lon = Degrees(p.x, p.unit), lat = Degrees(p.y, p.unit);
    if (format == kCsv) {
      AppendCsvCell(&out, name);
      out += ',';
      AppendCsvCell(&out, second);
      out += ',';
      AppendCsvCell(&out, third);
      out += ',' + lon + ',' + lat + "\r\n";
    } else {
      out += count == 0 ? "\n" : ",\n";
      out += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[" + lon + "," + lat +
             "]},\"properties\":{\"name\":";
      AppendJsonString(&out, name);
      if (!second.empty()) {
        out += ",\"second\":";
        AppendJsonString(&out, second);
      }
      if (!third.empty()) {
        out += ",\"third\":";
        AppendJsonString(&out, third);
      }
      out += "}}";
    }
    ++count;
  }
  if (format != kCsv) out += "\n]}\n";
  if (points.error()) {
    gExportError = points.error().reason;
    return -1;
  }
  std::FILE* f = std::fopen(outputPath, "wb");
  bool written = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (f && std::fclose(f) != 0) written = false;
  if (!written) {
    gExportError = std::string("cannot write ") + outputPath;
    return -1;
  }
  return count;
}

EMSCRIPTEN_KEEPALIVE const char* lmk_web_export_error() { return gExportError.c_str(); }

}  // extern "C"
