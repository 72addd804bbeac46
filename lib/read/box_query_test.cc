#include "lmk/box_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lmk/byte_sink.h"
#include "lmk/lmk_reader.h"
#include "lmk/overlay_builder.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_source.h"

namespace lmk {
namespace {

using test::TestPoint;

std::string Overlay(const std::vector<TestPoint>& points) {
  OverlayBuilder builder;
  for (const TestPoint& p : points)
    EXPECT_FALSE(builder.AddPoint(p.x, p.y, p.name, p.second, p.third));
  MemorySink out;
  EXPECT_FALSE(builder.Write(&out));
  return out.bytes();
}

struct Found {
  std::int64_t offset;
  std::int32_t x, y;
  std::string name;
  bool operator==(const Found&) const = default;
};

// Every point of the file in file order, by a full walk.
std::vector<Found> AllPoints(const std::string& file) {
  MemorySource source(file);
  LmkReader reader(&source);
  std::vector<Found> points;
  LmkRecord r;
  while (reader.Next(&r)) {
    if (r.IsPoint()) points.push_back({r.offset, r.x, r.y, std::string(r.name)});
  }
  EXPECT_FALSE(reader.error()) << reader.error().reason;
  return points;
}

// The brute-force answer: west and south inclusive, east and north exclusive.
std::vector<Found> Filter(const std::vector<Found>& points, const BoundingBox& b) {
  std::vector<Found> inside;
  for (const Found& p : points) {
    if (p.x >= b.west && p.x < b.east && p.y >= b.south && p.y < b.north) inside.push_back(p);
  }
  return inside;
}

struct Answer {
  std::vector<Found> points;
  std::int64_t bytesRead = 0;
};

Answer Query(const std::string& file, const BoundingBox& box) {
  test::TestSource source(file);
  BoxQuery query(&source, box);
  Answer answer;
  LmkRecord r;
  while (query.Next(&r)) answer.points.push_back({r.offset, r.x, r.y, std::string(r.name)});
  EXPECT_FALSE(query.error()) << query.error().reason;
  answer.bytesRead = query.bytesRead();
  // What the query counts is what the source handed out.
  EXPECT_EQ(answer.bytesRead, source.delivered());
  return answer;
}

std::string BoxText(const BoundingBox& b) {
  return "box (east " + std::to_string(b.east) + ", north " + std::to_string(b.north) + ", west " +
         std::to_string(b.west) + ", south " + std::to_string(b.south) + ")";
}

// Random boxes from one unit to the whole world wide, half of them with
// their edges on points of the set, so that points lie on every edge.
TEST(BoxQuery, EqualsABruteForceFilterOnRandomOverlaysAndBoxes) {
  struct Set {
    const char* what;
    std::vector<TestPoint> points;
  };
  const Set sets[] = {
      {"uniform", test::UniformWorldPoints(20000, 31)},
      {"clustered, extended",
       test::ClusteredPoints(20000, 32, 6, 50000, test::ExtraStrings::kSome)},
      {"duplicates", test::DuplicatePoints(5000, 33, 300)},
      {"one longitude", test::OneLongitudePoints(3000, 34, 123456)},
  };
  std::mt19937_64 random(35);
  auto pick = [&](std::uint64_t n) { return static_cast<std::int64_t>(random() % n); };
  std::int64_t onWest = 0, onSouth = 0, onEast = 0, onNorth = 0;
  for (const Set& set : sets) {
    const std::string file = Overlay(set.points);
    const std::vector<Found> all = AllPoints(file);
    ASSERT_EQ(all.size(), set.points.size()) << set.what;
    for (int i = 0; i < 300; ++i) {
      BoundingBox box;
      if (i % 2 == 0) {
        const Found& a = all[static_cast<std::size_t>(pick(all.size()))];
        const Found& b = all[static_cast<std::size_t>(pick(all.size()))];
        box = {std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y)};
        if (i % 4 == 0)
          box = {a.x + 1 + static_cast<std::int32_t>(pick(20000000)),
                 a.y + 1 + static_cast<std::int32_t>(pick(10000000)), a.x, a.y};
      } else {
        std::int64_t width = std::int64_t{1} << pick(26), height = std::int64_t{1} << pick(25);
        std::int64_t west = -18100000 + pick(36200000), south = -9100000 + pick(18200000);
        box = {static_cast<std::int32_t>(west + width), static_cast<std::int32_t>(south + height),
               static_cast<std::int32_t>(west), static_cast<std::int32_t>(south)};
      }
      const std::vector<Found> expected = Filter(all, box);
      const Answer answer = Query(file, box);
      ASSERT_TRUE(answer.points == expected)
          << set.what << ", " << BoxText(box) << ": " << answer.points.size() << " points, "
          << expected.size() << " expected";
      EXPECT_LE(answer.bytesRead, static_cast<std::int64_t>(file.size()));
      for (const Found& p : all) {
        onWest += p.x == box.west && p.y >= box.south && p.y < box.north;
        onSouth += p.y == box.south && p.x >= box.west && p.x < box.east;
        onEast += p.x == box.east && p.y >= box.south && p.y < box.north;
        onNorth += p.y == box.north && p.x >= box.west && p.x < box.east;
      }
    }
  }
  // The edges were met, so the comparison above held them to the rule.
  EXPECT_GT(onWest, 50);
  EXPECT_GT(onSouth, 50);
  EXPECT_GT(onEast, 50);
  EXPECT_GT(onNorth, 50);
}

TEST(BoxQuery, EdgesEmptyBoxesAndTheWholeWorld) {
  const std::vector<TestPoint> points = {{100, 200, "a", "", ""},
                                         {300, 400, "b", "", ""},
                                         {300, 200, "c", "", ""},
                                         {100, 400, "d", "", ""}};
  const std::string file = Overlay(points);
  auto names = [&](const BoundingBox& box) {
    std::string out;
    for (const Found& p : Query(file, box).points) out += p.name;
    std::sort(out.begin(), out.end());
    return out;
  };
  // West and south edges inside, east and north edges outside.
  EXPECT_EQ(names({300, 400, 100, 200}), "a");
  EXPECT_EQ(names({301, 401, 100, 200}), "abcd");
  EXPECT_EQ(names({301, 401, 101, 201}), "b");
  EXPECT_EQ(names({300, 401, 100, 400}), "d");
  EXPECT_EQ(names({100, 401, 100, 0}), "");    // no width
  EXPECT_EQ(names({401, 200, 0, 200}), "");    // no height
  EXPECT_EQ(names({100, 100, 300, 300}), "");  // east of west: empty
  EXPECT_EQ(names({18000000, 9000000, -18000000, -9000000}), "abcd");
  // A box that meets no area reads the root's head and no more.
  EXPECT_EQ(Query(file, {50, 50, 0, 0}).bytesRead, 21);
  EXPECT_EQ(Query("", {50, 50, 0, 0}).points.size(), 0u);
}

// Uniform points, about fifteen per square degree: a query of one square
// degree reads the heads along its way and a few leaves.
TEST(BoxQuery, OneDegreeBoxReadsAtMostFivePercentOfAMillionPointOverlay) {
  const std::string file = Overlay(test::UniformWorldPoints(1000000, 41));
  const std::int64_t size = static_cast<std::int64_t>(file.size());
  const BoundingBox boxes[] = {{600000, 5300000, 500000, 5200000},
                               {-17900000, -8900000, -18000000, -9000000},
                               {100000, 100000, 0, 0},
                               {12345678, -2345678, 12245678, -2445678}};
  int n = 0;
  for (const BoundingBox& box : boxes) {
    const Answer answer = Query(file, box);
    RecordProperty("bytes_read_" + std::to_string(n++),
                   std::to_string(answer.bytesRead) + " of " + std::to_string(size));
    EXPECT_GT(answer.points.size(), 0u) << BoxText(box);
    EXPECT_LE(answer.bytesRead * 20, size)
        << BoxText(box) << ": " << answer.bytesRead << " of " << size << " bytes read";
  }
}

}  // namespace
}  // namespace lmk
