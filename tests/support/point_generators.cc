/*
 * Makes repeatable sets of test points and writes them as POI text. Each generator seeds its own
 * Rng and draws positions and strings from it in a fixed order, so equal arguments give equal sets
 * on every platform. AddStrings supplies the names and, depending on ExtraStrings, the second and
 * third strings. The order and number of draws are part of the result: adding or moving one
 * changes all the points after it.
 */
#include "tests/support/point_generators.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace lmk::test {

namespace {

// splitmix64: tiny, fast and the same everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi]; the modulo bias is far below anything a test sees.
  std::int64_t Range(std::int64_t lo, std::int64_t hi) {
    // Needs lo <= hi. Range(-1000, 1000) takes the remainder by 2001 and so yields 0 to 2000 above
    // lo.
    return lo + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }

 private:
  std::uint64_t state_;
};

std::int32_t Clamp(std::int64_t v, std::int32_t limit) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -limit, limit));
}

const char* const kWords[] = {
    "Fuel",  "Hotel",    "Rest area", "ATM",     "Camping",          "Museum",   "Bakery",
    "Ferry", "Car wash", "Pharmacy",  "Parking", "Inn 'Zum Hirsch'", "Stop; go", "Bridge, north"};

std::string MakeName(Rng& rng, std::size_t index) {
  // Out of 100 draws, 2 give an empty name, 3 a long one, 7 one with bytes above 127, 3 one with
  // leading spaces, and the other 85 a word. The index makes the short names distinct.
  std::uint64_t r = rng.Next() % 100;
  if (r < 2) return "";
  if (r < 5) {
    // Long names give records of several hundred bytes.
    std::string name;
    std::size_t length = static_cast<std::size_t>(rng.Range(150, 300));
    while (name.size() < length) name += "Long name part ";
    // The cut may fall on a space: the phrase has 15 characters, so a length of 150 ends in one.
    // It is replaced, not removed, which keeps the length and leaves no name ending in a space.
    name.resize(length);
    while (!name.empty() && name.back() == ' ') name.back() = 'x';
    return name;
  }
  if (r < 12) return "Caf\xe9 \xc4pfel \xdf" + std::to_string(index);
  if (r < 15) return "  leading spaces " + std::to_string(index);
  return std::string(kWords[r % (sizeof(kWords) / sizeof(kWords[0]))]) + " " +
         std::to_string(index);
}

// Must not return an empty string: AddStrings relies on it to make a point extended, above all the
// first one.
std::string MakeExtra(Rng& rng, std::size_t index) {
  switch (rng.Next() % 5) {
    case 0:
      return "tel. +49 " + std::to_string(1000000 + index);
    case 1:
      return "open 24h, 'always'";
    case 2:
      return "ends in a space ";
    case 3:
      return "\xe0 la carte; " + std::to_string(index);
    default:
      return "x";
  }
}

void AddStrings(Rng& rng, TestPoint& p, std::size_t index, ExtraStrings extra) {
  p.name = MakeName(rng, index);
  switch (extra) {
    case ExtraStrings::kNone:
      break;
    case ExtraStrings::kSome: {
      // The first point always gets one, so the record type never depends on
      // the count.
      std::uint64_t r = index == 0 ? 0 : rng.Next() % 12;
      // 0 gives a second string, 1 a third alone and 2 both, so 3 draws in 12, a quarter of the
      // points, are extended.
      if (r == 0) p.second = MakeExtra(rng, index);
      if (r == 1) p.third = MakeExtra(rng, index);  // a third string behind an empty second
      if (r == 2) {
        p.second = MakeExtra(rng, index);
        p.third = MakeExtra(rng, index);
      }
      break;
    }
    case ExtraStrings::kAll:
      p.second = MakeExtra(rng, index);
      // Every fourth point, starting with index 0, goes without a third string, so both forms
      // occur.
      if (index % 4 != 0) p.third = MakeExtra(rng, index);
      break;
  }
}

TestPoint RandomWorldPoint(Rng& rng) {
  TestPoint p;
  p.x = static_cast<std::int32_t>(rng.Range(-kMaxTestX, kMaxTestX));
  p.y = static_cast<std::int32_t>(rng.Range(-kMaxTestY, kMaxTestY));
  return p;
}

}  // namespace

bool operator==(const TestPoint& a, const TestPoint& b) {
  return a.x == b.x && a.y == b.y && a.name == b.name && a.second == b.second && a.third == b.third;
}

// Compares the same five fields as ==, so that std::set merges exactly the equal points.
bool operator<(const TestPoint& a, const TestPoint& b) {
  return std::tie(a.x, a.y, a.name, a.second, a.third) <
         std::tie(b.x, b.y, b.name, b.second, b.third);
}

std::vector<TestPoint> UniformWorldPoints(std::size_t count, std::uint64_t seed,
                                          ExtraStrings extra) {
  Rng rng(seed);
  std::vector<TestPoint> points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Points are drawn one after another, so a larger count with the same seed starts with the
    // same points.
    TestPoint p = RandomWorldPoint(rng);
    AddStrings(rng, p, i, extra);
    points.push_back(std::move(p));
  }
  return points;
}

std::vector<TestPoint> ClusteredPoints(std::size_t count, std::uint64_t seed, int clusters,
                                       std::int32_t radius, ExtraStrings extra) {
  Rng rng(seed);
  std::vector<TestPoint> centres;
  // At least one centre is made even for zero or negative counts, since the remainder by
  // centres.size() below would otherwise divide by zero.
  for (int c = 0; c < std::max(clusters, 1); ++c) centres.push_back(RandomWorldPoint(rng));
  std::vector<TestPoint> points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const TestPoint& centre = centres[rng.Next() % centres.size()];
    // The mean of two uniform draws is denser at the centre.
    std::int64_t dx = (rng.Range(-radius, radius) + rng.Range(-radius, radius)) / 2;
    std::int64_t dy = (rng.Range(-radius, radius) + rng.Range(-radius, radius)) / 2;
    TestPoint p;
    // The sum is formed in 64 bits and then clamped, so points thrown past the edge gather on it
    // and don't wrap round.
    p.x = Clamp(centre.x + dx, kMaxTestX);
    p.y = Clamp(centre.y + dy, kMaxTestY);
    AddStrings(rng, p, i, extra);
    points.push_back(std::move(p));
  }
  return points;
}

std::vector<TestPoint> OneLongitudePoints(std::size_t count, std::uint64_t seed, std::int32_t x,
                                          ExtraStrings extra) {
  Rng rng(seed);
  std::vector<TestPoint> points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    TestPoint p;
    p.x = x;
    p.y = static_cast<std::int32_t>(rng.Range(-kMaxTestY, kMaxTestY));
    AddStrings(rng, p, i, extra);
    points.push_back(std::move(p));
  }
  return points;
}

std::vector<TestPoint> OnePlacePoints(std::size_t count, std::int32_t x, std::int32_t y,
                                      ExtraStrings extra) {
  // The place serves as the seed, so the same place gives the same strings. Negative coordinates
  // wrap to large unsigned values, which is well defined.
  Rng rng(static_cast<std::uint64_t>(x) * 31 + static_cast<std::uint64_t>(y));
  std::vector<TestPoint> points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    TestPoint p;
    p.x = x;
    p.y = y;
    AddStrings(rng, p, i, extra);
    points.push_back(std::move(p));
  }
  return points;
}

std::vector<TestPoint> DuplicatePoints(std::size_t count, std::uint64_t seed, std::size_t distinct,
                                       ExtraStrings extra) {
  std::vector<TestPoint> originals =
      UniformWorldPoints(std::max<std::size_t>(distinct, 1), seed, extra);
  // A seed of its own keeps the picks below from repeating the number sequence that made the
  // originals.
  Rng rng(seed ^ 0x5DEECE66Dull);
  std::vector<TestPoint> points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The first picks take each original once, so all of them appear whenever count is at least
    // distinct.
    points.push_back(i < originals.size() ? originals[i]
                                          : originals[rng.Next() % originals.size()]);
  }
  // Shuffles from the back, swapping each place with a random one at or before it, so the
  // originals don't stay in front.
  for (std::size_t i = points.size(); i > 1; --i) {
    std::swap(points[i - 1], points[rng.Next() % i]);
  }
  return points;
}

bool NeedsExtendedRecords(const std::vector<TestPoint>& points) {
  return std::any_of(points.begin(), points.end(),
                     [](const TestPoint& p) { return !p.second.empty() || !p.third.empty(); });
}

std::string FormatDegrees(std::int32_t value) {
  char buffer[32];
  // Five decimals undo the tiny error of value * 1e-5, so 412345 prints as "   4.12345". Even the
  // largest 32-bit value fits the buffer.
  std::snprintf(buffer, sizeof(buffer), "%10.5f", value * 1e-5);
  return buffer;
}

std::string Quoted(const std::string& s) {
  bool single = s.find('"') != std::string::npos && s.find('\'') == std::string::npos;
  std::string quote = single ? "'" : "\"";
  return quote + s + quote;
}

std::string PoiTextLine(const TestPoint& point) {
  std::string line = FormatDegrees(point.x) + " , " + FormatDegrees(point.y) + " , " + Quoted(point.name);
  // An empty second string is written whenever a third follows, because readers tell the strings
  // apart by position.
  if (!point.second.empty() || !point.third.empty()) line += " , " + Quoted(point.second);
  if (!point.third.empty()) line += " , " + Quoted(point.third);
  return line + "\n";
}

std::string PoiText(const std::vector<TestPoint>& points) {
  std::string text;
  for (const TestPoint& p : points) text += PoiTextLine(p);
  return text;
}

}  // namespace lmk::test
