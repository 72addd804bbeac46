#include "lmk/box_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lmk/byte_sink.h"
#include "lmk/lmk_reader.h"
#include "lmk/overlay_builder.h"
#include "tests/support/lmk_fixtures.h"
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
  for (;;) {
    Result<bool> next = reader.Next(&r);
    EXPECT_TRUE(next.ok()) << next.error().reason;
    if (!next.ok() || !*next) break;
    if (r.IsPoint()) points.push_back({r.offset, r.x, r.y, std::string(r.name)});
  }
  return points;
}

// The brute-force answer: all four edges inclusive.
std::vector<Found> Filter(const std::vector<Found>& points, const ClosedBox& b) {
  std::vector<Found> inside;
  for (const Found& p : points) {
    if (p.x >= b.west && p.x <= b.east && p.y >= b.south && p.y <= b.north) inside.push_back(p);
  }
  return inside;
}

// The bytes of the records a query must read: the head of every area it
// comes to, and every record of the leaves it goes into, by a walk that
// passes over the same areas.
std::int64_t BytesNeeded(const std::string& file, const ClosedBox& box) {
  MemorySource source(file);
  LmkReader reader(&source);
  std::int64_t bytes = 0;
  LmkRecord r;
  for (;;) {
    Result<bool> next = reader.Next(&r);
    if (!next.ok() || !*next) break;
    if (r.type != kLmkArea) {
      bytes += r.size;
      continue;
    }
    bytes += kLmkAreaHeadSize;
    if (!box.Meets(r.box)) {
      EXPECT_FALSE(reader.SkipArea());
    }
  }
  return bytes;
}

struct Answer {
  std::vector<Found> points;
  std::int64_t bytesRead = 0;
};

Answer Query(const std::string& file, const ClosedBox& box) {
  test::TestSource source(file);
  BoxQuery query(&source, box);
  Answer answer;
  LmkRecord r;
  for (;;) {
    Result<bool> next = query.Next(&r);
    EXPECT_TRUE(next.ok()) << next.error().reason;
    if (!next.ok() || !*next) break;
    answer.points.push_back({r.offset, r.x, r.y, std::string(r.name)});
  }
  answer.bytesRead = query.bytesRead();
  // What the query counts is the records it needed, and the source handed
  // out those and some read-ahead.
  EXPECT_EQ(answer.bytesRead, BytesNeeded(file, box));
  EXPECT_LE(answer.bytesRead, source.delivered());
  return answer;
}

std::string BoxText(const ClosedBox& b) {
  return "box (west " + std::to_string(b.west) + ", south " + std::to_string(b.south) + ", east " +
         std::to_string(b.east) + ", north " + std::to_string(b.north) + ")";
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
      ClosedBox box;
      if (i % 2 == 0) {
        const Found& a = all[static_cast<std::size_t>(pick(all.size()))];
        const Found& b = all[static_cast<std::size_t>(pick(all.size()))];
        box = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (i % 4 == 0)
          box = {a.x, a.y, a.x + static_cast<std::int32_t>(pick(20000000)),
                 a.y + static_cast<std::int32_t>(pick(10000000))};
      } else {
        std::int64_t width = std::int64_t{1} << pick(26), height = std::int64_t{1} << pick(25);
        std::int64_t west = -18100000 + pick(36200000), south = -9100000 + pick(18200000);
        box = {static_cast<std::int32_t>(west), static_cast<std::int32_t>(south),
               static_cast<std::int32_t>(west + width - 1), static_cast<std::int32_t>(south + height - 1)};
      }
      const std::vector<Found> expected = Filter(all, box);
      const Answer answer = Query(file, box);
      ASSERT_TRUE(answer.points == expected)
          << set.what << ", " << BoxText(box) << ": " << answer.points.size() << " points, "
          << expected.size() << " expected";
      EXPECT_LE(answer.bytesRead, static_cast<std::int64_t>(file.size()));
      for (const Found& p : all) {
        onWest += p.x == box.west && p.y >= box.south && p.y <= box.north;
        onSouth += p.y == box.south && p.x >= box.west && p.x <= box.east;
        onEast += p.x == box.east && p.y >= box.south && p.y <= box.north;
        onNorth += p.y == box.north && p.x >= box.west && p.x <= box.east;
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
  auto names = [](const std::string& bytes, const ClosedBox& box) {
    std::string out;
    for (const Found& p : Query(bytes, box).points) out += p.name;
    std::sort(out.begin(), out.end());
    return out;
  };
  // All four edges inside.
  EXPECT_EQ(names(file, {100, 200, 300, 400}), "abcd");
  EXPECT_EQ(names(file, {100, 200, 299, 399}), "a");
  EXPECT_EQ(names(file, {101, 201, 300, 400}), "b");
  EXPECT_EQ(names(file, {100, 400, 300, 400}), "bd");  // one row
  EXPECT_EQ(names(file, {100, 200, 100, 200}), "a");   // one unit
  EXPECT_EQ(names(file, {101, 0, 299, 500}), "");
  EXPECT_EQ(names(file, {300, 300, 100, 100}), "");  // east of west: empty
  EXPECT_EQ(names(file, {-18000000, -9000000, 18000000, 9000000}), "abcd");
  // A box that meets no area reads the root's head and no more.
  EXPECT_EQ(Query(file, {0, 0, 49, 49}).bytesRead, 21);
  EXPECT_EQ(Query("", {0, 0, 49, 49}).points.size(), 0u);

  // Every value a coordinate can have can be asked for, the largest too.
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::string limits = test::Point2(kMax, kMax, "m") + test::Point2(kMin, kMin, "n") +
                             test::Point2(kMax, kMin, "o") + test::Point2(0, 0, "p");
  EXPECT_EQ(names(limits, {kMax, kMax, kMax, kMax}), "m");
  EXPECT_EQ(names(limits, {kMin, kMin, kMin, kMin}), "n");
  EXPECT_EQ(names(limits, {0, kMin, kMax, 0}), "op");
  EXPECT_EQ(names(limits, {kMin, kMin, kMax, kMax}), "mnop");
  EXPECT_EQ(names(limits, {kMin, kMin, kMax - 1, kMax - 1}), "np");
  // The same under an area whose east and north edges are the largest a box
  // can name: a box that reaches them finds the points on them.
  const std::string inArea = test::Area({kMax, kMax, kMin, kMin}, {test::Point2(kMax, 0, "e"),
                                                                   test::Point2(0, kMax, "n"),
                                                                   test::Point2(0, 0, "p")});
  EXPECT_EQ(names(inArea, {-18000000, -9000000, kMax, kMax}), "enp");
  EXPECT_EQ(names(inArea, {kMax - 5, -5, kMax, 5}), "e");
  EXPECT_EQ(names(inArea, {-5, kMax - 5, 5, kMax}), "n");
}

// Uniform points, about fifteen per square degree: a query of one square
// degree reads the heads along its way and a few leaves.
TEST(BoxQuery, OneDegreeBoxReadsAtMostFivePercentOfAMillionPointOverlay) {
  const std::string file = Overlay(test::UniformWorldPoints(1000000, 41));
  const std::int64_t size = static_cast<std::int64_t>(file.size());
  const ClosedBox boxes[] = {{500000, 5200000, 599999, 5299999},
                             {-18000000, -9000000, -17900001, -8900001},
                             {0, 0, 99999, 99999},
                             {12245678, -2445678, 12345677, -2345679}};
  int n = 0;
  for (const ClosedBox& box : boxes) {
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
