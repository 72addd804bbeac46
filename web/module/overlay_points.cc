// The points of an overlay for the page's table and map, and the library's
// box query over them. Results stay in the module until the next call, the
// page reading them straight from the module's memory.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "lmk/box_query.h"
#include "lmk/overlay.h"
#include "web/module/growing_buffer.h"
#include "web/module/overlay_file.h"

namespace {

// The table as the page takes it: coordinates as doubles, and each
// point's name, second and third string as UTF-8, each ended by a zero byte
// (stored strings end at their first zero byte, so none holds one), with
// where each starts, three a point, and the strings' size last: string k
// ends one byte before offsets[k + 1]. The page decodes a run of strings
// with one call and splits it.
struct PointTable {
  lmk::web::GrowingBuffer lon;
  lmk::web::GrowingBuffer lat;
  lmk::web::GrowingBuffer strings;
  lmk::web::GrowingBuffer offsets;

  void Clear() {
    lon.Clear();
    lat.Clear();
    strings.Clear();
    offsets.Clear();
  }
  int count() const { return static_cast<int>(lon.size() / sizeof(double)); }
  bool AddOffset() noexcept {
    const auto at = static_cast<std::uint32_t>(strings.size());
    return offsets.Append(&at, sizeof at);
  }
};

PointTable gPoints;
std::vector<std::uint32_t> gIndices;
std::string gError;

// A box edge in degrees as whole units of 1e-5 degree on the side that
// keeps the box closed, inside the range of the stored coordinates.
std::int32_t EdgeUnits(double degrees, bool low) {
  double units = degrees * 100000.0;
  units = low ? std::ceil(units - 1e-6) : std::floor(units + 1e-6);
  units = std::clamp(units, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                     static_cast<double>(std::numeric_limits<std::int32_t>::max()));
  return static_cast<std::int32_t>(units);
}

// Printable ASCII reads the same in every decoding; most strings are only
// that, and are copied without making a string of their own.
bool PlainAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

}  // namespace

extern "C" {

// Reads the overlay at `path` into the point table, its strings decoded as
// `encoding` says (see ParseStringDecoding). Returns the number of points,
// -1 with the reason in lmk_web_error(), or -2 when memory ran out. A fault
// of the file ends the table where LmkText's dump ends; the reason is kept
// as for a failure.
EMSCRIPTEN_KEEPALIVE int lmk_web_points(const char* path, const char* encoding) {
  gPoints.Clear();
  gError.clear();
  lmk::web::StringDecoding decoding;
  std::optional<lmk::web::OverlayFile> file = lmk::web::ReadOverlayFileDecoded(path, encoding, &decoding, &gError);
  if (!file) return -1;
  // Room for the points an overlay of this size holds at about 32 bytes a
  // record, and strings of half its bytes: a list of short names then
  // grows its table once or not at all.
  const std::size_t guess = file->bytes.size() / 32 + 1;
  gPoints.lon.Reserve(guess * sizeof(double));
  gPoints.lat.Reserve(guess * sizeof(double));
  gPoints.offsets.Reserve((3 * guess + 1) * sizeof(std::uint32_t));
  gPoints.strings.Reserve(file->bytes.size() / 2 + 1);
  lmk::MemorySource source(file->bytes);
  lmk::OverlayPoints points = lmk::OpenOverlay(source, file->kind);
  bool room = true;
  for (const lmk::OverlayPoint& p : points) {
    const double lon = p.longitude(), lat = p.latitude();
    room = gPoints.lon.Append(&lon, sizeof lon) && gPoints.lat.Append(&lat, sizeof lat);
    for (std::string_view s : {p.name, p.second, p.third}) {
      if (!room) break;
      room = gPoints.AddOffset();
      if (room && PlainAscii(s)) {
        room = gPoints.strings.Append(s.data(), s.size()) && gPoints.strings.Append("", 1);
      } else if (room) {
        const std::string decoded = decoding.Decode(s);
        room = gPoints.strings.Append(decoded.data(), decoded.size()) && gPoints.strings.Append("", 1);
      }
    }
    if (!room) break;
  }
  if (!room || !gPoints.AddOffset()) {
    gPoints.Clear();
    gError = "not enough memory";
    return -2;
  }
  if (points.error()) gError = points.error().reason;
  return gPoints.count();
}

EMSCRIPTEN_KEEPALIVE const double* lmk_web_points_lon() {
  return reinterpret_cast<const double*>(gPoints.lon.data());
}
EMSCRIPTEN_KEEPALIVE const double* lmk_web_points_lat() {
  return reinterpret_cast<const double*>(gPoints.lat.data());
}
EMSCRIPTEN_KEEPALIVE const char* lmk_web_points_strings() { return gPoints.strings.data(); }
EMSCRIPTEN_KEEPALIVE int lmk_web_points_strings_size() { return static_cast<int>(gPoints.strings.size()); }
EMSCRIPTEN_KEEPALIVE const std::uint32_t* lmk_web_points_offsets() {
  return reinterpret_cast<const std::uint32_t*>(gPoints.offsets.data());
}
EMSCRIPTEN_KEEPALIVE void lmk_web_points_clear() { gPoints.Clear(); }
EMSCRIPTEN_KEEPALIVE const char* lmk_web_error() { return gError.c_str(); }

// The points of the overlay at `path` inside the closed box (degrees), as
// indices into the table lmk_web_points gives for the same file, in file
// order. LMK: the area tree's query, which passes over areas outside the
// box; LMQ, which has no tree: every point's test. Returns the count, or -1.
EMSCRIPTEN_KEEPALIVE int lmk_web_box(const char* path, double west, double south, double east, double north) {
  gIndices.clear();
  gError.clear();
  std::optional<lmk::web::OverlayFile> file = lmk::web::ReadOverlayFile(path, &gError);
  if (!file) return -1;
  const lmk::ClosedBox box{EdgeUnits(west, true), EdgeUnits(south, true), EdgeUnits(east, false),
                           EdgeUnits(north, false)};
  // The offset of every point of the table, in its order, which is file order.
  std::vector<std::int64_t> offsets;
  {
    lmk::MemorySource source(file->bytes);
    lmk::OverlayPoints points = lmk::OpenOverlay(source, file->kind);
    for (const lmk::OverlayPoint& p : points) {
      if (file->kind == lmk::OverlayKind::kLmq) {
        double lon = p.longitude(), lat = p.latitude();
        if (lon >= west && lon <= east && lat >= south && lat <= north) {
          gIndices.push_back(static_cast<std::uint32_t>(offsets.size()));
        }
      }
      offsets.push_back(p.offset);
    }
  }
  if (file->kind == lmk::OverlayKind::kLmq) return static_cast<int>(gIndices.size());
  lmk::MemorySource source(file->bytes);
  lmk::BoxQuery query(&source, box);
  lmk::LmkRecord point;
  for (;;) {
    lmk::Result<bool> next = query.Next(&point);
    if (!next.ok()) {
      gError = next.error().reason;
      gIndices.clear();
      return -1;
    }
    if (!*next) break;
    auto at = std::lower_bound(offsets.begin(), offsets.end(), point.offset);
    if (at != offsets.end() && *at == point.offset) {
      gIndices.push_back(static_cast<std::uint32_t>(at - offsets.begin()));
    }
  }
  return static_cast<int>(gIndices.size());
}

EMSCRIPTEN_KEEPALIVE const std::uint32_t* lmk_web_box_indices() { return gIndices.data(); }

}  // extern "C"
