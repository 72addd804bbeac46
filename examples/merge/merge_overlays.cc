// Merges the points of several overlays, LMK and LMQ alike, into one new LMK
// overlay, in the order of the inputs and of their points.
//
//   merge_overlays OUTPUT.lmk INPUT...
//
// An input whose name holds ".lmq" is read as LMQ, any other as LMK. An LMQ
// point of the coarser unit (1e-4 degree) is carried at 1e-5 degree; a point
// the new overlay cannot hold, or whose strings are too long for its record,
// is left out and counted. OUTPUT takes its name only once the new overlay
// is whole; when anything fails, a file of that name stays as it was.
#include <cstdint>
#include <cstdio>

#include "lmk/lmk.h"

namespace {

int Fail(const char* what, const lmk::Error& error) {
  std::fprintf(stderr, "merge_overlays: %s: %s\n", what, error.reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: merge_overlays OUTPUT.lmk INPUT...\n");
    return 2;
  }
  lmk::OverlayBuilder builder(lmk::BuildOptions{0});  // one thread per processor
  for (int i = 2; i < argc; ++i) {
    lmk::FileSource file;
    if (lmk::Error error = file.Open(argv[i])) return Fail(argv[i], error);
    lmk::OverlayKind kind = lmk::NamesLmqOverlay(argv[i]) ? lmk::OverlayKind::kLmq : lmk::OverlayKind::kLmk;
    lmk::OverlayPoints points = lmk::OpenOverlay(file, kind);
    long long taken = 0, left = 0;
    for (const lmk::OverlayPoint& p : points) {
      std::int64_t scale = p.unit == lmk::CoordinateUnit::kUnit1e4 ? 10 : 1;
      std::int64_t x = scale * p.x, y = scale * p.y;
      if (x < lmk::kLowestCoordinate || x > lmk::kHighestCoordinate || y < lmk::kLowestCoordinate ||
          y > lmk::kHighestCoordinate) {
        ++left;
        continue;
      }
      // The strings are views into the reader's buffer; AddPoint copies them.
      lmk::Error error = builder.AddPoint(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), p.name,
                                          p.second, p.third);
      if (error.kind == lmk::ErrorKind::kOutOfMemory) return Fail(argv[i], error);
      if (error) {
        ++left;
      } else {
        ++taken;
      }
    }
    // A damaged input gives the points before the damage.
    if (points.error()) {
      std::fprintf(stderr, "merge_overlays: %s: %s at offset %lld; the points before it are taken\n", argv[i],
                   points.error().reason.c_str(), static_cast<long long>(points.error().offset));
    }
    std::printf("%s: %lld points taken, %lld left out\n", argv[i], taken, left);
  }

  lmk::ReplacingFileSink out;
  lmk::Error error = out.Open(argv[1]);
  if (!error) error = builder.Write(&out);
  if (!error) error = out.Commit();
  if (error) return Fail(argv[1], error);
  std::printf("%s: %lld points\n", argv[1], static_cast<long long>(builder.pointCount()));
  return 0;
}
