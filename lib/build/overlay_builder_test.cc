#include "lmk/overlay_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "lmk/byte_sink.h"
#include "lmk/icon.h"
#include "tests/support/lmk_checker.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/point_generators.h"

namespace lmk {
namespace {

using test::OnePointFile;
using test::Point2;
using test::Point3;

std::string Build(const OverlayBuilder& builder) {
  MemorySink out;
  Error e = builder.Write(&out);
  EXPECT_FALSE(e) << e.reason;
  return out.bytes();
}

// A sink that takes `room` bytes and refuses the rest.
class FullSink final : public ByteSink {
 public:
  explicit FullSink(std::size_t room) : room_(room) {}
  Error Write(const void*, std::size_t n) override {
    if (n > room_) return {ErrorKind::kWrite, 0, "full"};
    room_ -= n;
    return {};
  }

 private:
  std::size_t room_;
};

// The trees of the format's worked examples, byte for byte.
TEST(OverlayBuilder, WritesTheExampleTrees) {
  OverlayBuilder one;
  ASSERT_FALSE(one.AddPoint(100, 50, "A"));
  EXPECT_EQ(one.recordType(), 2);
  EXPECT_TRUE(Build(one) == OnePointFile({Point2(100, 50, "A")}));

  OverlayBuilder extended;
  ASSERT_FALSE(extended.AddPointDegrees(0.001, 0.0005, "A", "B", ""));
  EXPECT_EQ(extended.recordType(), 3);
  EXPECT_TRUE(Build(extended) == OnePointFile({Point3(100, 50, "A", "B", "")}));

  // Twenty-five points at one place: five levels, one leaf of 25.
  OverlayBuilder same;
  for (int i = 0; i < 25; ++i) ASSERT_FALSE(same.AddPoint(100, 50, "P"));
  EXPECT_TRUE(Build(same) == test::OnePlaceFile(25));
  EXPECT_EQ(same.pointCount(), 25);
  // The points stay: a second write gives the same bytes.
  EXPECT_TRUE(Build(same) == test::OnePlaceFile(25));
}

TEST(OverlayBuilder, RefusesPointsTheOverlayCannotHoldAndGoesOn) {
  struct Case {
    const char* what;
    Error (*add)(OverlayBuilder*);
    ErrorKind kind;
  };
  const Case cases[] = {
      {"highest x", [](OverlayBuilder* b) { return b->AddPoint(2147483644, 0, "p"); },
       ErrorKind::kNone},
      {"x above", [](OverlayBuilder* b) { return b->AddPoint(2147483645, 0, "p"); },
       ErrorKind::kOutOfRange},
      {"lowest y", [](OverlayBuilder* b) { return b->AddPoint(0, -2147483645, "p"); },
       ErrorKind::kNone},
      {"y below", [](OverlayBuilder* b) { return b->AddPoint(0, -2147483646, "p"); },
       ErrorKind::kOutOfRange},
      {"179.99999", [](OverlayBuilder* b) { return b->AddPointDegrees(179.99999, -89.99999, "p"); },
       ErrorKind::kNone},
      {"180", [](OverlayBuilder* b) { return b->AddPointDegrees(180, 0, "p"); },
       ErrorKind::kOutOfRange},
      // Rounds to 18000000, which POI text could not give back.
      {"179.999995", [](OverlayBuilder* b) { return b->AddPointDegrees(179.999995, 0, "p"); },
       ErrorKind::kOutOfRange},
      {"latitude -89.999995", [](OverlayBuilder* b) { return b->AddPointDegrees(0, -89.999995, "p"); },
       ErrorKind::kOutOfRange},
      {"-90", [](OverlayBuilder* b) { return b->AddPointDegrees(0, -90, "p"); },
       ErrorKind::kOutOfRange},
      {"NaN", [](OverlayBuilder* b) { return b->AddPointDegrees(std::nan(""), 0, "p"); },
       ErrorKind::kOutOfRange},
      // 8 + 1014 + 1 + 1 bytes: the largest entry the record table reads.
      {"1024-byte entry",
       [](OverlayBuilder* b) { return b->AddPoint(0, 0, std::string(1013, 'n')); },
       ErrorKind::kNone},
      {"1025-byte entry",
       [](OverlayBuilder* b) {
         return b->AddPoint(0, 0, std::string(1000, 'n'), "s", std::string(13, 't'));
       },
       ErrorKind::kPointTooLong},
      {"zero byte", [](OverlayBuilder* b) { return b->AddPoint(0, 0, std::string("a\0b", 3)); },
       ErrorKind::kInvalidArgument},
  };
  OverlayBuilder builder;
  std::int64_t accepted = 0;
  for (const Case& c : cases) {
    Error e = c.add(&builder);
    EXPECT_EQ(e.kind, c.kind) << c.what << ": " << e.reason;
    if (!e) ++accepted;
    EXPECT_EQ(builder.pointCount(), accepted) << c.what;
  }
  // A refused point with a second string leaves the record type alone.
  EXPECT_EQ(builder.recordType(), 2);
  MemorySink out;
  EXPECT_FALSE(builder.Write(&out));
}

TEST(OverlayBuilder, ReportsNothingToWriteAndAFailingSink) {
  OverlayBuilder empty;
  MemorySink out;
  EXPECT_EQ(empty.Write(&out).kind, ErrorKind::kNoPoints);
  EXPECT_TRUE(out.bytes().empty());

  OverlayBuilder builder;
  for (const test::TestPoint& p : test::UniformWorldPoints(2000, 3)) {
    ASSERT_FALSE(builder.AddPoint(p.x, p.y, p.name));
  }
  FullSink full(1000);
  EXPECT_EQ(builder.Write(&full).kind, ErrorKind::kWrite);
  FullSink roomy(1 << 30);
  EXPECT_FALSE(builder.Write(&roomy));
}

TEST(DegreesToUnits, RoundsAsTheTextImporterAndRefusesWhatRoundsToTheBounds) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double kNaN = std::nan("");
  constexpr std::int32_t kRefused = std::numeric_limits<std::int32_t>::min();
  struct Case {
    double degrees;
    Axis axis;
    std::int32_t units;  // kRefused: kOutOfRange
  };
  const Case cases[] = {
      {4.12345, Axis::kLongitude, 412345},
      {-1.23456, Axis::kLatitude, -123456},
      {0.000005, Axis::kLongitude, 1},  // halves away from zero
      {-0.000005, Axis::kLongitude, -1},
      {0.0000049, Axis::kLatitude, 0},
      {-0.0, Axis::kLatitude, 0},
      {179.99999, Axis::kLongitude, 17999999},
      {179.999994, Axis::kLongitude, 17999999},
      {179.999995, Axis::kLongitude, kRefused},
      {-179.999994, Axis::kLongitude, -17999999},
      {-179.999995, Axis::kLongitude, kRefused},
      {180, Axis::kLongitude, kRefused},
      {89.999994, Axis::kLatitude, 8999999},
      {89.999995, Axis::kLatitude, kRefused},
      {-89.999995, Axis::kLatitude, kRefused},
      {90, Axis::kLongitude, 9000000},  // a latitude's bound only
      {90, Axis::kLatitude, kRefused},
      {1e300, Axis::kLongitude, kRefused},  // far beyond an int32: no cast at all
      {-1e300, Axis::kLatitude, kRefused},
      {kInf, Axis::kLongitude, kRefused},
      {-kInf, Axis::kLatitude, kRefused},
      {kNaN, Axis::kLongitude, kRefused},
      {kNaN, Axis::kLatitude, kRefused},
  };
  for (const Case& c : cases) {
    Result<std::int32_t> units = DegreesToUnits(c.degrees, c.axis);
    std::string what = std::to_string(c.degrees) + (c.axis == Axis::kLongitude ? " longitude" : " latitude");
    if (c.units == kRefused) {
      EXPECT_EQ(units.error().kind, ErrorKind::kOutOfRange) << what;
      EXPECT_NE(units.error().reason.find(c.axis == Axis::kLongitude ? "longitude" : "latitude"),
                std::string::npos)
          << what << ": " << units.error().reason;
    } else {
      ASSERT_TRUE(units.ok()) << what << ": " << units.error().reason;
      EXPECT_EQ(*units, c.units) << what;
    }
  }
}

static_assert(!std::is_copy_constructible_v<OverlayBuilder> && !std::is_copy_assignable_v<OverlayBuilder>);
static_assert(std::is_nothrow_move_constructible_v<OverlayBuilder> &&
              std::is_nothrow_move_assignable_v<OverlayBuilder>);

// The builder keeps copies of its strings, and its points and options move
// with it; one moved from is empty and takes points again.
TEST(OverlayBuilder, CopiesItsStringsAndMovesWithThem) {
  OverlayBuilder built(BuildOptions{3});
  {
    std::string name = "A", second = "B";
    ASSERT_FALSE(built.AddPoint(100, 50, name, second, ""));
    name.assign(40, 'x');  // the caller's strings change and go
    second.clear();
  }
  OverlayBuilder moved(std::move(built));
  EXPECT_EQ(moved.options().threads, 3);
  EXPECT_EQ(moved.pointCount(), 1);
  EXPECT_TRUE(Build(moved) == OnePointFile({Point3(100, 50, "A", "B", "")}));

  EXPECT_EQ(built.pointCount(), 0);  // NOLINT(bugprone-use-after-move): defined as empty
  EXPECT_EQ(built.recordType(), 2);
  MemorySink nothing;
  EXPECT_EQ(built.Write(&nothing).kind, ErrorKind::kNoPoints);
  ASSERT_FALSE(built.AddPoint(100, 50, "A"));
  EXPECT_TRUE(Build(built) == OnePointFile({Point2(100, 50, "A")}));

  OverlayBuilder assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.options().threads, 3);
  EXPECT_TRUE(Build(assigned) == OnePointFile({Point3(100, 50, "A", "B", "")}));
  EXPECT_EQ(moved.pointCount(), 0);  // NOLINT(bugprone-use-after-move)
}

// Points added after a write, and a second or third string that makes the
// records extended only then, give the bytes of a builder that had them all
// from the start and is written once: every write sizes the records and
// orders the points anew.
TEST(OverlayBuilder, WritesAgainAfterMorePoints) {
  auto once = [](const std::vector<test::TestPoint>& points) {
    OverlayBuilder fresh;
    for (const test::TestPoint& p : points) EXPECT_FALSE(fresh.AddPoint(p.x, p.y, p.name, p.second, p.third));
    return Build(fresh);
  };
  std::vector<test::TestPoint> points = test::UniformWorldPoints(3000, 5, test::ExtraStrings::kNone);
  std::vector<test::TestPoint> later = test::UniformWorldPoints(2000, 6, test::ExtraStrings::kNone);
  later[700].second = "late";
  OverlayBuilder grown;
  for (const test::TestPoint& p : points) ASSERT_FALSE(grown.AddPoint(p.x, p.y, p.name, p.second, p.third));
  ASSERT_EQ(grown.recordType(), 2);
  ASSERT_EQ("", test::VerifyOverlay(Build(grown), points));
  for (std::size_t i = 0; i < later.size(); ++i) {
    const test::TestPoint& p = later[i];
    ASSERT_FALSE(grown.AddPoint(p.x, p.y, p.name, p.second, p.third));
    points.push_back(p);
    if (i == 300 || i == 1200) {  // before the extended point, and after it
      EXPECT_EQ(grown.recordType(), i == 300 ? 2 : 3);
      EXPECT_TRUE(Build(grown) == once(points)) << i;
    }
  }
  std::string bytes = Build(grown);
  EXPECT_TRUE(bytes == once(points));
  EXPECT_EQ("", test::VerifyOverlay(bytes, points));
}

#if defined(__linux__)
// The threads of this process, the calling one included.
int ThreadsNow() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++n;
  }
  return n;
}

// Counts the threads of the process whenever bytes arrive, that is while
// the build runs.
class ThreadCountingSink final : public ByteSink {
 public:
  Error Write(const void* data, std::size_t n) override {
    most_ = std::max(most_, ThreadsNow());
    bytes_.append(static_cast<const char*>(data), n);
    return {};
  }
  int most() const { return most_; }
  const std::string& bytes() const { return bytes_; }

 private:
  int most_ = 0;
  std::string bytes_;
};
#endif

// One builder's bytes on 1, 3 and 8 threads (and one per processor), on
// points that take every parallel path: uniform points in many pieces and
// one place of more points than a tied group that is placed on all threads.
// A build on one thread starts none; a build on more has its own threads
// while it runs.
TEST(OverlayBuilder, GivesTheSameBytesOnEveryNumberOfThreads) {
  std::vector<test::TestPoint> points = test::UniformWorldPoints(60000, 17, test::ExtraStrings::kSome);
  for (const test::TestPoint& p : test::OnePlacePoints(70000, 512345, 5212345)) points.push_back(p);
  ASSERT_EQ(OverlayBuilder().options().threads, 1);
  std::string first;
  for (int threads : {1, 3, 8, 0}) {
    SCOPED_TRACE(threads);
    OverlayBuilder builder(BuildOptions{threads});
    for (const test::TestPoint& p : points) ASSERT_FALSE(builder.AddPoint(p.x, p.y, p.name, p.second, p.third));
#if defined(__linux__)
    int before = ThreadsNow();
    ThreadCountingSink out;
    ASSERT_FALSE(builder.Write(&out));
    if (first.empty()) {
      first = out.bytes();
      ASSERT_EQ("", test::VerifyOverlay(first, points));
    }
    EXPECT_TRUE(out.bytes() == first);
    if (threads == 1) {
      EXPECT_LE(out.most(), before);
    } else if (threads > 1) {
      EXPECT_GE(out.most(), before + threads - 1);
    }
#else
    std::string bytes = Build(builder);
    if (first.empty()) {
      first = bytes;
      ASSERT_EQ("", test::VerifyOverlay(first, points));
    }
    EXPECT_TRUE(bytes == first);
#endif
  }
}

TEST(Icon, WritesTheFixedBitmap) {
  MemorySink out;
  EXPECT_FALSE(WriteIcon(&out));
  ASSERT_EQ(out.bytes().size(), kIconSize);
  EXPECT_EQ(out.bytes().substr(0, 2), "BM");
  EXPECT_EQ(out.bytes(), std::string(reinterpret_cast<const char*>(kIconBytes), kIconSize));
  FullSink full(100);
  EXPECT_EQ(WriteIcon(&full).kind, ErrorKind::kWrite);
}

}  // namespace
}  // namespace lmk
