#include "lmk/point_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lmk/byte_source.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_source.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::Area;
using test::kEastHalf;
using test::kNorthQuarter;
using test::kRoot;
using test::Le32;
using test::OnePointFile;
using test::Point2;
using test::TestPoint;
using test::WithSize;

using Bounds = std::optional<ClosedBox>;

// The brute-force answer: the extremes of the points themselves.
Bounds BoundsOf(const std::vector<TestPoint>& points) {
  Bounds b;
  for (const TestPoint& p : points) {
    if (!b) b = ClosedBox{p.x, p.y, p.x, p.y};
    b->west = std::min(b->west, p.x);
    b->east = std::max(b->east, p.x);
    b->south = std::min(b->south, p.y);
    b->north = std::max(b->north, p.y);
  }
  return b;
}

std::string Text(const Bounds& b) {
  if (!b) return "none";
  return "west " + std::to_string(b->west) + ", south " + std::to_string(b->south) + ", east " +
         std::to_string(b->east) + ", north " + std::to_string(b->north);
}

// Overlays of the tree's rules, made by the tests' own tree, so that the
// outermost points lie deep in every kind of tree.
TEST(PointBounds, EqualTheExtremesOfThePointsOnGeneratedOverlays) {
  struct Case {
    const char* what;
    std::vector<TestPoint> points;
  };
  const Case cases[] = {
      {"uniform", test::UniformWorldPoints(20000, 81)},
      {"clustered, extended", test::ClusteredPoints(20000, 82, 4, 3000, test::ExtraStrings::kSome)},
      {"duplicates", test::DuplicatePoints(5000, 83, 60)},
      {"one longitude", test::OneLongitudePoints(3000, 84, -765432)},
      {"one place", test::OnePlacePoints(500, 4567890, -123456)},
      {"one point", {{100, 50, "A", "", ""}}},
      {"the outermost coordinates",
       {{-2147483645, 0, "w", "", ""}, {2147483644, 1, "e", "", ""}, {0, -2147483645, "s", "", ""},
        {1, 2147483644, "n", "", ""}}},
  };
  for (const Case& c : cases) {
    const std::string file = test::ReferenceOverlay(c.points);
    test::TestSource source(file);
    Result<Bounds> bounds = FindPointBounds(&source);
    ASSERT_TRUE(bounds.ok()) << c.what << ": " << bounds.error().reason;
    EXPECT_EQ(*bounds, BoundsOf(c.points)) << c.what << ": " << Text(*bounds) << ", expected "
                                           << Text(BoundsOf(c.points));
  }
}

TEST(PointBounds, ReadLittleOfALargeOverlay) {
  const std::string file = test::ReferenceOverlay(test::UniformWorldPoints(200000, 85));
  // A source whose every byte costs, as GDAL's virtual files are.
  test::TestSource source(file);
  source.SetReadAhead(128);
  ASSERT_TRUE(FindPointBounds(&source).ok());
  RecordProperty("bytes_read", std::to_string(source.delivered()) + " of " + std::to_string(file.size()));
  EXPECT_LT(source.delivered() * 10, static_cast<std::int64_t>(file.size()))
      << source.delivered() << " of " << file.size();
}

// Files no LmkBuild writes, well formed or not: the top level as it comes,
// and a fault on the search's way as an error at its offset.
TEST(PointBounds, TopLevelRecordsAndFaultsOnTheWay) {
  const std::string a = Point2(100, 50, "A");
  const std::string deleted = std::string(1, '\0') + Le32(5);
  auto bounds = [](std::int32_t west, std::int32_t south, std::int32_t east, std::int32_t north) {
    return Bounds(ClosedBox{west, south, east, north});
  };
  struct Case {
    const char* what;
    std::string file;
    ErrorKind kind;
    std::int64_t offset;  // of the error
    Bounds bounds;        // without an error
  };
  const Case cases[] = {
      {"empty file", "", ErrorKind::kNone, 0, {}},
      {"a lone deleted record", deleted, ErrorKind::kNone, 0, {}},
      {"an empty root", Area(kRoot, {}), ErrorKind::kNone, 0, {}},
      {"points at the top level", Point2(-7, 50, "B") + deleted + a + Point2(100, 900, "C"),
       ErrorKind::kNone, 0, bounds(-7, 50, 100, 900)},
      {"a root and a point after it", OnePointFile({a}) + Point2(-7, 900, "B"), ErrorKind::kNone, 0,
       bounds(-7, 50, 100, 900)},
      {"a deleted record in a leaf", OnePointFile({deleted, a}), ErrorKind::kNone, 0,
       bounds(100, 50, 100, 50)},
      // The area that reaches further is searched first; its point then
      // falls one short of the exclusive east (north) edge of the other.
      {"the easternmost point at its area's edge",
       Area({300, 300, 0, 0}, {Area({201, 300, 0, 0}, {Point2(198, 10, "b")}),
                               Area({200, 300, 150, 0}, {Point2(199, 20, "a")})}),
       ErrorKind::kNone, 0, bounds(198, 10, 199, 20)},
      {"the northernmost point at its area's edge",
       Area({300, 300, 0, 0}, {Area({300, 201, 0, 0}, {Point2(10, 198, "b")}),
                               Area({300, 200, 0, 150}, {Point2(20, 199, "a")})}),
       ErrorKind::kNone, 0, bounds(10, 198, 20, 199)},
      {"points at the largest coordinates",
       Area({INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
            {Point2(INT32_MAX, 0, "e"), Point2(0, INT32_MAX, "n"), Point2(INT32_MIN, INT32_MIN, "s")}),
       ErrorKind::kNone, 0, bounds(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX)},
      {"unknown type in a leaf", OnePointFile({std::string(1, '\7') + Le32(5), a}),
       ErrorKind::kUnknownType, 63, {}},
      // Past its area, not past the file: a deleted record follows the root.
      {"point past its area", OnePointFile({WithSize(a, 16)}) + deleted, ErrorKind::kBeyondParent, 63, {}},
      {"area ends in a stub", OnePointFile({a, std::string(3, '\0')}), ErrorKind::kAreaSizeMismatch,
       42, {}},
      {"root past the file", WithSize(OnePointFile({a}), 79), ErrorKind::kBeyondParent, 0, {}},
      {"quarter past its half",
       Area(kRoot, {Area(kEastHalf, {WithSize(Area(kNorthQuarter, {a}), 37)})}) + deleted,
       ErrorKind::kBeyondParent, 42, {}},
      {"file cut in a point", OnePointFile({a}).substr(0, 70), ErrorKind::kBeyondParent, 0, {}},
  };
  for (const Case& c : cases) {
    MemorySource source(c.file);
    Result<Bounds> found = FindPointBounds(&source);
    EXPECT_EQ(found.error().kind, c.kind) << c.what << ": " << found.error().reason;
    if (!found.ok()) {
      EXPECT_EQ(found.error().offset, c.offset) << c.what << ": " << found.error().reason;
    } else {
      EXPECT_EQ(*found, c.bounds) << c.what << ": " << Text(*found);
    }
  }

  const std::string file = test::ReferenceOverlay(test::UniformWorldPoints(2000, 86));
  test::TestSource failing(file, 300);
  EXPECT_EQ(FindPointBounds(&failing).error().kind, ErrorKind::kRead);
  // The search goes back and forth: a stream cannot be searched.
  test::TestSource stream(file, -1, test::TestSource::Kind::kStream);
  EXPECT_EQ(FindPointBounds(&stream).error().kind, ErrorKind::kSeek);
}

}  // namespace
}  // namespace lmk
