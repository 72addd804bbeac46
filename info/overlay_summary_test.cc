#include "info/overlay_summary.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "info/summary_text.h"
#include "tests/support/lmk_checker.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_source.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::Area;
using test::Le32;
using test::Point2;
using test::Point3;

OverlaySummary Summary(const std::string& bytes, bool lmq = false) {
  test::TestSource source(bytes);
  return SummarizeOverlay(&source, lmq);
}

// The tree of the 25 points at one place: five levels of areas above one
// leaf that holds them all, because the quarter's node has half sides of 1.
// (Its summary text: InfoProcess.SummaryOfSmallOverlays.)
TEST(OverlaySummary, TwentyFivePointsAtOnePlace) {
  const std::string file = test::OnePlaceFile(25);
  OverlaySummary s = Summary(file);
  ASSERT_FALSE(s.error) << s.error.reason;
  EXPECT_EQ(105 + 25 * 15, s.fileSize);
  EXPECT_EQ(5u, s.areaRecords);
  EXPECT_EQ(25u, s.pointRecords);
  EXPECT_EQ(0u, s.extendedRecords);
  EXPECT_EQ(30u, s.records());
  EXPECT_EQ(25u, s.points);
  EXPECT_EQ(5, s.depth);
  EXPECT_EQ(1u, s.leaves);
  EXPECT_EQ(25u, s.largestLeaf);
  ASSERT_TRUE(s.hasRoot);
  EXPECT_EQ((BoundingBox{102, 52, 98, 48}), s.rootBox);
  EXPECT_EQ(100, s.pointBounds.west);
  EXPECT_EQ(100, s.pointBounds.east);
  EXPECT_EQ(50, s.pointBounds.south);
  EXPECT_EQ(50, s.pointBounds.north);
}

TEST(OverlaySummary, OnePlaceAndEmptyFile) {
  OverlaySummary one = Summary(test::OnePointFile({Point3(100, 50, "A", "B", "")}));
  ASSERT_FALSE(one.error);
  EXPECT_EQ(63 + 18, one.fileSize);
  EXPECT_EQ(3u, one.areaRecords);
  EXPECT_EQ(1u, one.extendedRecords);
  EXPECT_EQ(3, one.depth);
  EXPECT_EQ(1u, one.leaves);
  EXPECT_EQ(1u, one.largestLeaf);

  OverlaySummary empty = Summary("");
  ASSERT_FALSE(empty.error);
  EXPECT_EQ(0, empty.fileSize);
  EXPECT_EQ(0u, empty.records());
  EXPECT_EQ(0, empty.depth);
  EXPECT_FALSE(empty.hasRoot);
  EXPECT_EQ(
      "file          e.lmk\n"
      "kind          LMK\n"
      "size          0 bytes\n"
      "records       0: 0 area, 0 point, 0 extended point, 0 deleted\n"
      "points        0\n"
      "areas         0\n"
      "depth         0\n"
      "leaves        0\n"
      "point type    none\n"
      "root box      none\n"
      "point bounds  none\n"
      "deleted       0 records, 0 bytes\n",
      SummaryText("e.lmk", empty));
}

// Leaves are the areas that hold points directly; the largest counts only
// the points of one leaf, however the areas are nested.
TEST(OverlaySummary, LeavesDeletedRecordsAndMixedTypes) {
  const std::string deleted = std::string(1, '\0') + Le32(9) + "abcd";
  const std::string file =
      Area({10, 10, 0, 0}, {Area({5, 10, 0, 0}, {Area({5, 5, 0, 0}, {Point2(1, 1, "a"), Point2(2, 2, "b")}),
                                                 Area({5, 10, 0, 5}, {Point3(3, 7, "c", "", "")})}),
                            Area({10, 10, 5, 0}, {Area({10, 5, 5, 0}, {Point2(6, 1, "d"), deleted, Point2(7, 2, "e"),
                                                                       Point2(8, 3, "f")})})});
  OverlaySummary s = Summary(file);
  ASSERT_FALSE(s.error) << s.error.reason;
  EXPECT_EQ(6u, s.areaRecords);
  EXPECT_EQ(5u, s.pointRecords);
  EXPECT_EQ(1u, s.extendedRecords);
  EXPECT_EQ(1u, s.deletedRecords);
  EXPECT_EQ(9u, s.deletedBytes);
  EXPECT_EQ(3, s.depth);
  EXPECT_EQ(3u, s.leaves);
  EXPECT_EQ(3u, s.largestLeaf);
  EXPECT_EQ(1, s.pointBounds.west);
  EXPECT_EQ(8, s.pointBounds.east);
  EXPECT_EQ(1, s.pointBounds.south);
  EXPECT_EQ(7, s.pointBounds.north);
  EXPECT_NE(SummaryText("m.lmk", s).find("point type    2 (point) and 3 (extended point)\n"), std::string::npos);
}

// The independent checker of the tests and the summary agree on generated
// overlays of every kind.
TEST(OverlaySummary, AgreesWithTheTestsChecker) {
  const std::vector<std::vector<test::TestPoint>> sets = {
      test::UniformWorldPoints(3000, 7), test::ClusteredPoints(2000, 3, 5, 2000, test::ExtraStrings::kSome),
      test::OneLongitudePoints(500, 9, 12345), test::OnePlacePoints(300, 0, 0)};
  for (const auto& points : sets) {
    const std::string file = test::ReferenceOverlay(points);
    test::LmkCheckResult c = test::CheckLmkFile(file, test::NeedsExtendedRecords(points) ? 3 : 2);
    ASSERT_TRUE(c.ok) << c.error;
    OverlaySummary s = Summary(file);
    ASSERT_FALSE(s.error) << s.error.reason;
    EXPECT_EQ(static_cast<std::uint64_t>(c.areaCount), s.areaRecords);
    EXPECT_EQ(points.size(), s.points);
    EXPECT_EQ(c.maxDepth, s.depth);
    EXPECT_EQ(static_cast<std::uint64_t>(c.leafCount), s.leaves);
    EXPECT_EQ(static_cast<std::uint64_t>(c.largestLeaf), s.largestLeaf);
    EXPECT_EQ(c.rootBox.west, s.rootBox.west);
    EXPECT_EQ(c.rootBox.north, s.rootBox.north);
    std::int64_t west = INT64_MAX, east = INT64_MIN;
    for (const test::TestPoint& p : points) {
      west = std::min<std::int64_t>(west, p.x);
      east = std::max<std::int64_t>(east, p.x);
    }
    EXPECT_EQ(west, s.pointBounds.west);
    EXPECT_EQ(east, s.pointBounds.east);
  }
}

// A file that cannot be read whole gives the figures of what came before
// the fault, and the fault with its offset.
TEST(OverlaySummary, WhatWasReadBeforeAFault) {
  const std::string whole = test::OnePlaceFile(3);
  // Cut inside the third point's body.
  OverlaySummary cut = Summary(whole.substr(0, whole.size() - 4));
  ASSERT_TRUE(cut.error);
  EXPECT_EQ(2u, cut.points);
  EXPECT_EQ(3u, cut.areaRecords);
  EXPECT_EQ(static_cast<std::int64_t>(whole.size() - 15), cut.error.offset);

  // An area one byte short of its last point: LmkText's way of reading
  // sees every point, and the fault of the nesting stays the error.
  const std::string p2 = Point2(100, 50, "b");
  std::string shortArea = test::OnePointFile({Point2(100, 50, "a"), p2});
  shortArea.replace(43, 4, Le32(21 + 15 + 15 - 1));  // the leaf quarter at offset 42
  OverlaySummary nested = Summary(shortArea);
  ASSERT_TRUE(nested.error);
  EXPECT_EQ(ErrorKind::kBeyondParent, nested.error.kind);
  EXPECT_EQ(static_cast<std::int64_t>(shortArea.size() - p2.size()), nested.error.offset);
  EXPECT_EQ(2u, nested.points);
  EXPECT_EQ(LmkReadMode::kLenient, nested.mode);

  // A read error of the source itself.
  test::TestSource failing(whole, 70);
  OverlaySummary failed = SummarizeOverlay(&failing, false);
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(ErrorKind::kRead, failed.error.kind);
}

TEST(OverlaySummary, LmqRecordsByType) {
  const std::string file = test::LmqPoint(11, 512345, 5212345, "Utrecht") + test::LmqPoint(1, -1234, 51234, "Old") +
                           test::LmqRecord(0, "xyz") + test::LmqRecord(7, "seven") + test::LmqPoint(11, 400000, 5000000, "Last");
  OverlaySummary s = Summary(file, true);
  ASSERT_FALSE(s.error) << s.error.reason;
  EXPECT_TRUE(s.lmq);
  EXPECT_EQ(2u, s.point5Records);
  EXPECT_EQ(1u, s.point4Records);
  EXPECT_EQ(1u, s.deletedRecords);
  EXPECT_EQ(5u, s.deletedBytes);
  EXPECT_EQ(1u, s.otherRecords);
  EXPECT_EQ(3u, s.points);
  // Type 1 counts ten units of 1e-5 degree.
  EXPECT_EQ(-12340, s.pointBounds.west);
  EXPECT_EQ(512345, s.pointBounds.east);
  EXPECT_EQ(512340, s.pointBounds.south);
  EXPECT_EQ(5212345, s.pointBounds.north);
  const std::string text = SummaryText("p.lmq", s);
  EXPECT_NE(text.find("records       5: 2 point (type 11), 1 point (type 1), 1 deleted, 1 other\n"), std::string::npos);
  EXPECT_NE(text.find("point type    11 (1e-5 degree) and 1 (1e-4 degree)\n"), std::string::npos);
  EXPECT_NE(text.find("point bounds  longitude -0.12340 to 5.12345, latitude 5.12340 to 52.12345\n"),
            std::string::npos);
  EXPECT_EQ(std::string::npos, text.find("root box"));

  // A record cut short ends the file: the error names where it starts.
  OverlaySummary cut = Summary(file.substr(0, file.size() - 3), true);
  ASSERT_TRUE(cut.error);
  EXPECT_EQ(2u, cut.point5Records - 0 + cut.point4Records);
  EXPECT_EQ(static_cast<std::int64_t>(file.size() - 15), cut.error.offset);
}

}  // namespace
}  // namespace lmk
