// Builds an overlay of COUNT generated points on THREADS threads, in memory,
// then asks it for the points of a few boxes and checks each answer against
// a look at every point; with a file name, also writes the overlay there
// (the file changes only once the new one is whole).
//
//   build_and_query COUNT THREADS [OVERLAY]
//
// Ends with 0 when every box gave exactly its points, 1 otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "lmk/lmk.h"

namespace {

struct Point {
  std::int32_t x;
  std::int32_t y;
  std::string name;
};

// A fixed sequence, so that every run builds the same overlay.
std::uint64_t Next(std::uint64_t* state) {
  *state = *state * 6364136223846793005u + 1442695040888963407u;
  return *state >> 33;
}

int Fail(const char* what, const lmk::Error& error) {
  std::fprintf(stderr, "build_and_query: %s: %s\n", what, error.reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  long count = argc >= 3 ? std::strtol(argv[1], nullptr, 10) : 0;
  int threads = argc >= 3 ? static_cast<int>(std::strtol(argv[2], nullptr, 10)) : 0;
  if (argc < 3 || argc > 4 || count < 1) {
    std::fprintf(stderr, "usage: build_and_query COUNT THREADS [OVERLAY]\n");
    return 2;
  }

  // Points in degrees over Europe, made units as the builder rounds them.
  std::vector<Point> points;
  std::uint64_t state = 42;
  lmk::OverlayBuilder builder(lmk::BuildOptions{threads});
  for (long i = 0; i < count; ++i) {
    double longitude = -10.0 + static_cast<double>(Next(&state) % 4000000) / 100000.0;
    double latitude = 35.0 + static_cast<double>(Next(&state) % 3000000) / 100000.0;
    lmk::Result<std::int32_t> x = lmk::DegreesToUnits(longitude, lmk::Axis::kLongitude);
    lmk::Result<std::int32_t> y = lmk::DegreesToUnits(latitude, lmk::Axis::kLatitude);
    if (!x.ok()) return Fail("longitude", x.error());
    if (!y.ok()) return Fail("latitude", y.error());
    points.push_back({*x, *y, "point " + std::to_string(i)});
    // The builder copies the strings: the argument may go at once.
    if (lmk::Error error = builder.AddPoint(*x, *y, points.back().name)) return Fail("AddPoint", error);
  }

  lmk::MemorySink memory;
  if (lmk::Error error = builder.Write(&memory)) return Fail("Write", error);
  std::printf("%lld points, %zu bytes, built on %d threads\n", static_cast<long long>(builder.pointCount()),
              memory.bytes().size(), threads);

  // Closed boxes: a point on an edge is inside.
  const lmk::ClosedBox boxes[] = {
      {400000, 5100000, 600000, 5300000},   // west, south, east, north
      {-1000000, 3500000, 3000000, 6500000}, // every point
      {points[0].x, points[0].y, points[0].x, points[0].y},  // one place
  };
  lmk::MemorySource source(memory.bytes());
  bool allRight = true;
  for (const lmk::ClosedBox& box : boxes) {
    std::multiset<std::string> expected;
    for (const Point& p : points) {
      if (box.Contains(p.x, p.y)) expected.insert(p.name);
    }
    // Each query reads from the start of the source, whatever came before.
    lmk::BoxQuery query(&source, box);
    lmk::LmkRecord record;
    std::multiset<std::string> found;
    for (;;) {
      lmk::Result<bool> next = query.Next(&record);
      if (!next.ok()) return Fail("query", next.error());
      if (!*next) break;
      found.insert(std::string(record.name));
    }
    bool right = found == expected;
    allRight = allRight && right;
    std::printf("box %d,%d .. %d,%d: %zu points, %lld of %zu bytes read, %s\n", box.west, box.south, box.east,
                box.north, found.size(), static_cast<long long>(query.bytesRead()), memory.bytes().size(),
                right ? "right" : "WRONG");
  }

  if (argc == 4) {
    lmk::ReplacingFileSink file;
    lmk::Error error = file.Open(argv[3]);
    if (!error) error = file.Write(memory.bytes().data(), memory.bytes().size());
    if (!error) error = file.Commit();
    if (error) return Fail(argv[3], error);
    std::printf("written to %s\n", argv[3]);
  }
  return allRight ? 0 : 1;
}
