#include "info/box_points.h"

#include <cstdint>
#include <string>

#include "gtest/gtest.h"
#include "info/info_options.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/test_source.h"

namespace lmk {
namespace {

constexpr std::int32_t kMax = INT32_MAX;

// The names of the points LmkInfo --points gives for the box W,S,E,N.
std::string NamesIn(const std::string& file, const std::string& box) {
  UnitBox b;
  const std::string problem = ParseDegreeBox(box, &b);
  EXPECT_EQ("", problem);
  test::TestSource source(file);
  std::string names;
  Error e = VisitPointsInBox(&source, false, b, [&](const BoxPoint& p) { names += std::string(p.name) + " "; });
  EXPECT_FALSE(e) << e.reason;
  return names;
}

// Points on the largest coordinate, x or y = 2147483647 (21474.83647
// degrees): a box whose east or north edge lies beyond them holds them,
// whether they lie under an area that reaches that far or at the top level.
TEST(BoxPoints, PointsAtTheLargestCoordinate) {
  const std::string points = test::Point2(kMax, 0, "east") + test::Point2(0, kMax, "north") +
                             test::Point2(kMax, kMax, "corner") + test::Point2(0, 0, "zero");
  const std::string files[] = {points, test::Area({kMax, kMax, 0, 0}, {points})};
  for (const std::string& file : files) {
    EXPECT_EQ("east north corner zero ", NamesIn(file, "-180,-90,30000,30000"));
    EXPECT_EQ("east north corner zero ", NamesIn(file, "0,0,21474.83648,21474.83648"));
    EXPECT_EQ("east ", NamesIn(file, "21474.8,0,99999,0.00001"));
    EXPECT_EQ("north ", NamesIn(file, "0,21474.8,0.00001,99999"));
    // The east and north edges are outside: one unit short misses them.
    EXPECT_EQ("zero ", NamesIn(file, "0,0,21474.83647,21474.83647"));
    EXPECT_EQ("", NamesIn(file, "21474.83647,0,21474.83647,1"));
  }
}

}  // namespace
}  // namespace lmk
