// LmkBuild, LmkText and LmkBuild again: the dump is a faithful POI text of the
// overlay, so building it gives the same overlay byte for byte, and dumping
// that gives the same text.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

struct Point {
  std::int32_t x, y;
  std::string name, second, third;
};

// A small deterministic generator, the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15u + 1) {}
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // Uniform in [low, high].
  std::int32_t Between(std::int32_t low, std::int32_t high) {
    std::uint64_t span = static_cast<std::uint64_t>(std::int64_t{high} - low) + 1;
    std::uint64_t wide = (static_cast<std::uint64_t>(Next()) << 31) ^ Next();
    return static_cast<std::int32_t>(low + static_cast<std::int64_t>(wide % span));
  }

 private:
  std::uint64_t state_;
};

// Bytes that the text carries unchanged inside double quotes: no double
// quote, no line end, no zero byte; Latin-1 bytes and inner blanks included.
std::string RandomString(Random* random, int maxLength) {
  static const std::string kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,;:'-./()&\t\xC4\xD6\xDC\xE9\xDF\xFF";
  std::string s;
  int length = random->Between(0, maxLength);
  for (int i = 0; i < length; ++i) s += kAlphabet[static_cast<std::size_t>(random->Between(0, static_cast<std::int32_t>(kAlphabet.size()) - 1))];
  return s;
}

// A name keeps no trailing whitespace through the text; a further string
// that is a single blank is dropped from the dump. Both are kept out.
std::string Name(Random* random, int maxLength) {
  std::string s = RandomString(random, maxLength);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
  return s;
}

std::string Further(Random* random, int maxLength) {
  std::string s = RandomString(random, maxLength);
  return s == " " ? "x" : s;
}

// Points within [x0, x0 + width) x [y0, y0 + height). Longitudes are all
// different: the builder orders equal longitudes by their input order, which
// the dump does not keep.
std::vector<Point> Points(std::uint64_t seed, int count, std::int32_t x0, std::int32_t y0, std::int32_t width,
                          std::int32_t height, bool further) {
  Random random(seed);
  std::set<std::int32_t> used;
  std::vector<Point> points;
  while (static_cast<int>(points.size()) < count) {
    Point p{random.Between(x0, x0 + width - 1), random.Between(y0, y0 + height - 1), Name(&random, 40), "", ""};
    if (!used.insert(p.x).second) continue;
    if (further && random.Between(0, 2) == 0) {
      p.second = Further(&random, 20);
      if (random.Between(0, 1) == 0) p.third = Further(&random, 20);
    }
    points.push_back(p);
  }
  return points;
}

// The input in a form of its own: "%.5f" degrees, commas without blanks.
std::string InputText(const std::vector<Point>& points) {
  std::string text = "; generated\n";
  for (const Point& p : points) {
    char numbers[64];
    std::snprintf(numbers, sizeof(numbers), "%.5f,%.5f,", p.x * 0.00001, p.y * 0.00001);
    text += numbers + ("\"" + p.name + "\"");
    if (!p.second.empty() || !p.third.empty()) text += ",\"" + p.second + "\"";
    if (!p.third.empty()) text += ",\"" + p.third + "\"";
    text += "\n";
  }
  return text;
}

struct Outcome {
  std::string overlay, icon, dump;
};

// Builds pois.lmk from `input` in `dir` and dumps it to dump.asc.
Outcome BuildAndDump(const TempDir& dir, const std::string& input) {
  WriteFileBytes(dir / "pois.asc", input);
  ProcessResult built = RunProcess(LmkBuildPath(), {"pois.asc"}, dir.path());
  EXPECT_EQ(built.status, 0) << built.output;
  ProcessResult dumped = RunProcess(LmkTextPath(), {"pois.lmk", "dump.asc"}, dir.path());
  EXPECT_EQ(dumped.status, 0) << dumped.output;
  return {ReadFileBytes(dir / "pois.lmk"), ReadFileBytes(dir / "pois.bmp"), ReadFileBytes(dir / "dump.asc")};
}

TEST(RoundTrip, RebuildingTheDumpGivesTheSameOverlay) {
  struct Case {
    const char* what;
    std::vector<Point> points;
  } cases[] = {
      {"names only, whole world", Points(1, 3000, -17999999, -8999999, 35999999, 17999999, false)},
      {"further strings, whole world", Points(2, 3000, -17999999, -8999999, 35999999, 17999999, true)},
      {"dense, deep tree", Points(3, 4000, 400000, 5200000, 20000, 500, true)},
      {"one point", Points(4, 1, -5, -5, 10, 10, true)},
  };
  for (const Case& c : cases) {
    TempDir first, second;
    Outcome a = BuildAndDump(first, InputText(c.points));
    ASSERT_FALSE(a.overlay.empty()) << c.what;
    EXPECT_NE(a.dump.find("\r\n; " + std::to_string(c.points.size()) + " record written, 0 deleted bytes ignored"),
              std::string::npos)
        << c.what;
    Outcome b = BuildAndDump(second, a.dump);
    EXPECT_TRUE(a.overlay == b.overlay) << c.what << ": overlays of " << a.overlay.size() << " and "
                                        << b.overlay.size() << " bytes differ";
    EXPECT_TRUE(a.icon == b.icon) << c.what;
    EXPECT_TRUE(a.dump == b.dump) << c.what;
  }
}

// Strings with quotes of either kind come back from the dump as they went
// in; one holding both kinds has no quoted form and changes.
TEST(RoundTrip, QuotesInStringsReadBack) {
  const std::string input =
      "11.6, 52.0, 'Magdeburg \"City\" Airport'\r\n"
      "11.7, 52.1, \"L'Aquila\"\r\n"
      "11.8, 52.2, '\"', \"'\", 'say \"hi\"'\r\n"
      "11.9, 52.3, x, 'a \"b\"'\r\n";
  TempDir first, second;
  Outcome a = BuildAndDump(first, input);
  EXPECT_NE(a.dump.find("  11.60000 ,   52.00000 , 'Magdeburg \"City\" Airport'\r\n"
                        "  11.70000 ,   52.10000 , \"L'Aquila\"\r\n"
                        "  11.80000 ,   52.20000 , '\"' , \"'\" , 'say \"hi\"'\r\n"
                        "  11.90000 ,   52.30000 , \"x\" , 'a \"b\"'\r\n"),
            std::string::npos)
      << a.dump;
  Outcome b = BuildAndDump(second, a.dump);
  EXPECT_TRUE(a.overlay == b.overlay);
  EXPECT_EQ(a.dump, b.dump);

  // Both kinds: written in double quotes as before, the line reads back as
  // the name up to the second double quote and the rest as a second string.
  TempDir both, bothAgain;
  Outcome c = BuildAndDump(both, "1, 2, it's \"both\"\r\n");
  EXPECT_NE(c.dump.find("   1.00000 ,    2.00000 , \"it's \"both\"\"\r\n"), std::string::npos) << c.dump;
  Outcome d = BuildAndDump(bothAgain, c.dump);
  EXPECT_NE(d.dump.find("   1.00000 ,    2.00000 , \"it's\" , 'both\"\"'\r\n"), std::string::npos) << d.dump;
}

}  // namespace
}  // namespace lmk::test
