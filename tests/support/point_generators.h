// Deterministic point sets for tests, and their POI text form.
//
// Every generator gives the same points for the same arguments on every
// platform: it draws from its own small generator, not from <random>'s
// distributions, whose results differ between standard libraries.
#ifndef LMK_TESTS_POINT_GENERATORS_H_
#define LMK_TESTS_POINT_GENERATORS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lmk::test {

// One point as the overlay files hold it: x longitude, y latitude, both in
// units of 1e-5 degree.
struct TestPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::string name;
  std::string second;
  std::string third;
};

bool operator==(const TestPoint& a, const TestPoint& b);
bool operator<(const TestPoint& a, const TestPoint& b);  // by x, y, name, second, third

// The largest coordinates the POI text accepts: both bounds are exclusive
// there, so +-180 and +-90 degrees themselves are out of range.
inline constexpr std::int32_t kMaxTestX = 17999999;
inline constexpr std::int32_t kMaxTestY = 8999999;

// Which points get a second and a third string. Any non-empty one makes the
// builder write extended point records (type 3) for the whole file.
enum class ExtraStrings {
  kNone,  // names only: type 2 records
  kSome,  // roughly one point in six gets a second and/or third string
  kAll,   // every point gets a second string, most a third one too
};

// Names and strings never hold a double quote, a zero byte, a line feed or
// a carriage return, and names never end in whitespace (the text parser trims
// it), so they survive the POI text unchanged. Some names are empty, some are
// a few hundred bytes long and some hold Latin-1 bytes above 127.

// Uniform over the whole accepted range of longitude and latitude.
std::vector<TestPoint> UniformWorldPoints(std::size_t count, std::uint64_t seed,
                                          ExtraStrings extra = ExtraStrings::kNone);

// `clusters` centres spread over the world, each point within `radius` units
// of one of them on both axes (clamped to the accepted range).
std::vector<TestPoint> ClusteredPoints(std::size_t count, std::uint64_t seed, int clusters,
                                       std::int32_t radius,
                                       ExtraStrings extra = ExtraStrings::kNone);

// All at longitude `x`, latitudes uniform over the accepted range.
std::vector<TestPoint> OneLongitudePoints(std::size_t count, std::uint64_t seed, std::int32_t x,
                                          ExtraStrings extra = ExtraStrings::kNone);

// All at one place, with differing names.
std::vector<TestPoint> OnePlacePoints(std::size_t count, std::int32_t x, std::int32_t y,
                                      ExtraStrings extra = ExtraStrings::kNone);

// `count` points that are copies of `distinct` different points (same place
// and same strings), in a shuffled order.
std::vector<TestPoint> DuplicatePoints(std::size_t count, std::uint64_t seed, std::size_t distinct,
                                       ExtraStrings extra = ExtraStrings::kNone);

// True when any point has a non-empty second or third string.
bool NeedsExtendedRecords(const std::vector<TestPoint>& points);

// "%10.5f" of value * 1e-5: the form in which the text reader gets `value`
// back exactly.
std::string FormatDegrees(std::int32_t value);

// A string in the quotes LmkText writes it in: single quotes when it holds
// a double quote and no single quote, else double quotes.
std::string Quoted(const std::string& s);

// One canonical POI text line ending in "\n": "%10.5f , %10.5f , \"%s\"",
// followed by " , \"%s\"" for the second string when the second or third is
// not empty, and by another for the third string when it is not empty; each
// string quoted as Quoted() says.
std::string PoiTextLine(const TestPoint& point);

// PoiTextLine of every point, in order.
std::string PoiText(const std::vector<TestPoint>& points);

}  // namespace lmk::test

#endif  // LMK_TESTS_POINT_GENERATORS_H_
