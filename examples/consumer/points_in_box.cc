// Prints the points of an LMK overlay that lie inside a box, as POI text
// lines (the form LmkText writes and LmkBuild reads):
//
//   points_in_box OVERLAY WEST SOUTH EAST NORTH
//
// The box is given in degrees; a point on any of its edges is inside. Each
// edge must round to 1e-5 degree strictly inside the ranges of POI text
// (-180 ... 180, -90 ... 90), as DegreesToUnits requires. Only the areas
// that meet the box are read.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "lmk/lmk.h"

namespace {

bool ParseDegrees(const char* text, double* degrees) {
  char* end = nullptr;
  errno = 0;
  *degrees = std::strtod(text, &end);
  return end != text && *end == '\0' && errno == 0;
}

int Fail(const char* what, const lmk::Error& error) {
  std::fprintf(stderr, "points_in_box: %s: %s (offset %lld)\n", what, error.reason.c_str(),
               static_cast<long long>(error.offset));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  double west, south, east, north;
  if (argc != 6 || !ParseDegrees(argv[2], &west) || !ParseDegrees(argv[3], &south) ||
      !ParseDegrees(argv[4], &east) || !ParseDegrees(argv[5], &north)) {
    std::fprintf(stderr, "usage: points_in_box OVERLAY WEST SOUTH EAST NORTH (degrees)\n");
    return 2;
  }

#ifdef _WIN32
  // The lines carry their own "\r\n".
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  lmk::FileSource file;
  if (lmk::Error error = file.Open(argv[1])) return Fail(argv[1], error);

  // The overlay stores 1e-5 degree; the edges are rounded as LmkBuild rounds
  // the points of a POI text, so a point given with the same digits as an
  // edge lies exactly on it.
  const lmk::Result<std::int32_t> edges[] = {
      lmk::DegreesToUnits(west, lmk::Axis::kLongitude), lmk::DegreesToUnits(south, lmk::Axis::kLatitude),
      lmk::DegreesToUnits(east, lmk::Axis::kLongitude), lmk::DegreesToUnits(north, lmk::Axis::kLatitude)};
  for (const lmk::Result<std::int32_t>& edge : edges) {
    if (!edge.ok()) return Fail("box", edge.error());
  }
  const lmk::ClosedBox box{*edges[0], *edges[1], *edges[2], *edges[3]};
  lmk::BoxQuery query(&file, box);
  lmk::LmkRecord point;
  std::string line;
  long long count = 0;
  for (;;) {
    lmk::Result<bool> next = query.Next(&point);
    if (!next.ok()) return Fail(argv[1], next.error());
    if (!*next) break;
    line.clear();
    lmk::AppendPointLine(&line, point);
    std::fwrite(line.data(), 1, line.size(), stdout);
    ++count;
  }
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "points_in_box: could not write the output\n");
    return 1;
  }
  std::fprintf(stderr, "%lld points inside, %lld bytes read of %lld\n", count,
               static_cast<long long>(query.bytesRead()), static_cast<long long>(file.Size()));
  return 0;
}
