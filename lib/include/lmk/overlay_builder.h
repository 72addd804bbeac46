// Builds an LMK overlay from points, with the record table, longitude index,
// area tree and writer that LmkBuild uses: for the same points in the same
// order the bytes equal LmkBuild's, on any number of threads. No work
// directory is needed.
//
//   lmk::OverlayBuilder builder(lmk::BuildOptions{4});   // Write on 4 threads
//   if (lmk::Error e = builder.AddPointDegrees(4.89, 52.37, "Amsterdam")) ...;
//   if (lmk::Error e = builder.AddPoint(512345, 5212345, "Utrecht", "Domplein 21")) ...;
//   lmk::ReplacingFileSink out;   // pois.lmk changes only at Commit
//   lmk::Error e = out.Open("pois.lmk");
//   if (!e) e = builder.Write(&out);
//   if (!e) e = out.Commit();
#ifndef LMK_OVERLAY_BUILDER_H_
#define LMK_OVERLAY_BUILDER_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "lmk/byte_sink.h"
#include "lmk/error.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

enum class Axis { kLongitude, kLatitude };

// Degrees to units of 1e-5 degree, rounded as LmkBuild rounds POI text:
// times 100000, halves away from zero, then cut towards zero. kOutOfRange
// for NaN, an infinity and every value whose units reach +/-18000000 (a
// longitude) or +/-9000000 (a latitude): such a point could not be read
// back as the POI text it came from. So 179.99999 gives 17999999, and
// 179.999995 is refused as 180 is.
LMK_API Result<std::int32_t> DegreesToUnits(double degrees, Axis axis);

// The most that the strings of one point take with their zero bytes, plus
// the 8 bytes of the coordinates.
constexpr std::int32_t kMaxPointEntry = 1024;

// The coordinates an overlay can hold: the tree needs a few units of room
// beyond every point for its boxes.
constexpr std::int32_t kLowestCoordinate = -2147483645;
constexpr std::int32_t kHighestCoordinate = 2147483644;

// How a builder builds.
struct LMK_API BuildOptions {
  // The threads Write runs on, the calling one included. 1 runs the whole
  // build on the calling thread and starts no other; 0 takes one per
  // processor the process may use. Below 0 counts as 1, above 256 as 256.
  // The bytes are the same for every number.
  int threads = 1;
};

// A builder is for one thread at a time: its calls are not to be made from
// two threads at once. Builders share nothing, so each thread may use its
// own, all at the same time. It can be moved, not copied; a builder moved
// from is empty, with its options, and can be used again.
class LMK_API OverlayBuilder {
 public:
  explicit OverlayBuilder(BuildOptions options = {}) noexcept;
  ~OverlayBuilder();
  OverlayBuilder(OverlayBuilder&& other) noexcept;
  OverlayBuilder& operator=(OverlayBuilder&& other) noexcept;
  OverlayBuilder(const OverlayBuilder&) = delete;
  OverlayBuilder& operator=(const OverlayBuilder&) = delete;

  // Adds a point in units of 1e-5 degree. The strings are copied: they need
  // not outlive the call. kOutOfRange unless both coordinates lie in
  // kLowestCoordinate ... kHighestCoordinate; kPointTooLong when 8 plus the
  // strings with their zero bytes exceed kMaxPointEntry; kInvalidArgument
  // for a string with a zero byte; kOutOfMemory, kTooLarge (beyond
  // 2,147,483,647 points). A refused point is not added; the builder stays
  // usable.
  Error AddPoint(std::int32_t x, std::int32_t y, std::string_view name,
                 std::string_view second = {}, std::string_view third = {});

  // Adds a point given in degrees, each coordinate made units by
  // DegreesToUnits (and refused as it refuses, with kOutOfRange); otherwise
  // as AddPoint.
  Error AddPointDegrees(double longitude, double latitude, std::string_view name,
                        std::string_view second = {}, std::string_view third = {});

  std::int64_t pointCount() const;
  // 3 (extended point records) once any point has a second or third string,
  // else 2.
  std::uint8_t recordType() const;
  const BuildOptions& options() const { return options_; }

  // Builds the tree and writes the whole overlay to `sink`, on the threads
  // of the options, which start with the build and end with it. kNoPoints
  // without points, kTooLarge beyond 2,147,483,647 bytes (nothing written
  // then), kOutOfMemory, kWrite when the sink refused bytes. The points
  // stay: Write can be called again.
  Error Write(ByteSink* sink) const;

 private:
  struct Points;
  BuildOptions options_;
  std::unique_ptr<Points> points_;  // made with the first point
};

LMK_END_NAMESPACE

#endif  // LMK_OVERLAY_BUILDER_H_
