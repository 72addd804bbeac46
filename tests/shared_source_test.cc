// One FileSource under many readers: each reader reads at its own offsets,
// in turn and on several threads at once, whatever the others did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lmk/box_query.h"
#include "lmk/byte_sink.h"
#include "lmk/byte_source.h"
#include "lmk/lmk_reader.h"
#include "lmk/overlay.h"
#include "lmk/overlay_builder.h"
#include "lmk/point_bounds.h"
#include "lmk/structure_check.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

// AddPoint and Write give an Error that is true on failure, so EXPECT_FALSE here means success. A
// failed step marks the test as failed, but the function still returns the bytes it has.
std::string Overlay(const std::vector<test::TestPoint>& points) {
  OverlayBuilder builder;
  for (const test::TestPoint& p : points) EXPECT_FALSE(builder.AddPoint(p.x, p.y, p.name, p.second, p.third));
  MemorySink out;
  EXPECT_FALSE(builder.Write(&out));
  return out.bytes();
}

// The offsets of the points in the box, or the error's reason.
struct Answer {
  std::vector<std::int64_t> offsets;
  std::string error;
  // Offsets are compared in the order found, so the same points in another order count as a
  // difference.
  bool operator==(const Answer& other) const { return offsets == other.offsets && error == other.error; }
};

// Each call makes its own BoxQuery, so calls share nothing but the source. Reaching `most` drops
// the query midway; an error ends the loop and keeps the offsets found before it.
Answer Query(ByteSource* source, const ClosedBox& box, std::size_t most = SIZE_MAX) {
  BoxQuery query(source, box);
  Answer answer;
  LmkRecord r;
  while (answer.offsets.size() < most) {
    Result<bool> next = query.Next(&r);
    if (!next.ok()) answer.error = next.error().reason;
    if (!next.ok() || !*next) break;
    answer.offsets.push_back(r.offset);
  }
  return answer;
}

// Units are 0.00001 degree, so 18000000 is 180 degrees.
const ClosedBox kWorld{-18000000, -9000000, 18000000, 9000000};

// A query that stops early leaves nothing behind for the next reader of the
// source: each one reads from its own offsets.
TEST(SharedSource, ReadersInTurnEachReadFromTheirOwnOffsets) {
  const std::vector<test::TestPoint> points = test::UniformWorldPoints(100000, 61);
  const std::string overlay = Overlay(points);
  test::TempDir dir;
  test::WriteFileBytes(dir / "pois.lmk", overlay);
  FileSource file;
  ASSERT_FALSE(file.Open(dir / "pois.lmk"));
  MemorySource memory(overlay);

  // Two queries are abandoned partway, at different places, before the full one. Were a read
  // position kept in the source, the full query would start wrong and differ from the one on
  // memory.
  const Answer early = Query(&file, kWorld, 1);
  ASSERT_EQ(early.offsets.size(), 1u);
  EXPECT_EQ(Query(&file, {500000, 5000000, 900000, 5400000}, 3).offsets.size(), 3u);
  const Answer all = Query(&file, kWorld);
  EXPECT_EQ(all.error, "");
  EXPECT_EQ(all.offsets.size(), points.size());
  EXPECT_TRUE(all == Query(&memory, kWorld));

  Result<std::optional<ClosedBox>> bounds = FindPointBounds(&file);
  ASSERT_TRUE(bounds.ok()) << bounds.error().reason;
  ASSERT_TRUE(bounds->has_value());
  // Starts from the first point, not from zeros, which would pull 0 into the box even if no point
  // lay there.
  ClosedBox expected{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const test::TestPoint& p : points) {
    expected.west = std::min(expected.west, p.x);
    expected.south = std::min(expected.south, p.y);
    expected.east = std::max(expected.east, p.x);
    expected.north = std::max(expected.north, p.y);
  }
  EXPECT_EQ(**bounds, expected);

  // Between a reader's steps another reader reads elsewhere.
  LmkReader walk(&file);
  BoxQuery query(&file, {0, 0, 18000000, 9000000});
  std::int64_t records = 0, found = 0;
  LmkRecord r, q;
  for (;;) {
    Result<bool> next = walk.Next(&r);
    ASSERT_TRUE(next.ok()) << next.error().reason;
    if (!*next) break;
    ++records;
    // The query is stepped once per record of the walk, and there are more records than points. It
    // therefore runs out before the walk does, and Next must then go on giving false without an
    // error.
    Result<bool> more = query.Next(&q);
    ASSERT_TRUE(more.ok()) << more.error().reason;
    found += *more;
  }
  // The walk's count covers the overlay exactly once; the query's reads in between must not add to
  // it.
  EXPECT_EQ(walk.bytesRead(), static_cast<std::int64_t>(overlay.size()));
  EXPECT_GT(records, static_cast<std::int64_t>(points.size()));
  EXPECT_GT(found, 10000);

  CheckReport check = CheckOverlay(&file, CheckLevel::kShape);
  EXPECT_TRUE(check.ok()) << (check.faults.empty() ? check.error.reason : check.faults[0].text);
  int walked = 0;
  OverlayPoints flat = OpenOverlay(file, OverlayKind::kLmk);
  for (const OverlayPoint& p : flat) walked += p.type == kLmkPoint;
  EXPECT_FALSE(flat.error());
  EXPECT_EQ(walked, static_cast<int>(points.size()));
}

// Eight threads query one FileSource at once; each gets what one thread
// alone gets.
TEST(SharedSource, ThreadsQueryOneFileSourceAtOnce) {
  const std::string overlay = Overlay(test::ClusteredPoints(60000, 62, 40, 200000));
  test::TempDir dir;
  test::WriteFileBytes(dir / "pois.lmk", overlay);
  FileSource file;
  ASSERT_FALSE(file.Open(dir / "pois.lmk"));

  std::vector<ClosedBox> boxes;
  std::uint64_t state = 63;
  // Gives a value in [0, n). The shift leaves 31 bits, enough to reach the whole range for the
  // largest n used, 36000000. The fixed start state gives the same boxes on every run.
  auto next = [&state](std::int64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::int32_t>((state >> 33) % static_cast<std::uint64_t>(n));
  };
  for (int i = 0; i < 64; ++i) {
    std::int32_t west = -18000000 + next(36000000), south = -9000000 + next(18000000);
    // Every fourth box may be large, the others are small. East can pass 18000000, at most
    // 17999999 + 20000000 = 37999999, which still fits 32 bits.
    std::int32_t width = 1 + next(i % 4 == 0 ? 20000000 : 500000), height = 1 + next(i % 4 == 0 ? 9000000 : 250000);
    boxes.push_back({west, south, west + width, south + height});
  }
  std::vector<Answer> alone;
  for (const ClosedBox& box : boxes) alone.push_back(Query(&file, box));
  std::size_t found = 0;
  for (const Answer& a : alone) found += a.offsets.size();
  // Guards against a comparison of nearly empty answers, which would prove little.
  ASSERT_GT(found, 1000u);

  constexpr int kThreads = 8;
  // Sized before the threads start: each one appends to its own element only, so no lock is
  // needed.
  std::vector<std::vector<Answer>> answers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread in its own order, several times over.
      for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
          // The multiplier is odd and there are 64 boxes, so each round visits every box once.
          // Thread 1 in round 0 takes 0, 3, 6 and so on to 63, then 2. A box count sharing a
          // factor with a multiplier would skip boxes.
          std::size_t k = (i * static_cast<std::size_t>(2 * t + 1) + static_cast<std::size_t>(round)) % boxes.size();
          answers[static_cast<std::size_t>(t)].push_back(Query(&file, boxes[k]));
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int round = 0; round < 3; ++round) {
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Must stay the same formula as in the threads, since answers are stored by visit, not by
        // box: round 2, i 5 is at 2 * 64 + 5 = 133.
        std::size_t k = (i * static_cast<std::size_t>(2 * t + 1) + static_cast<std::size_t>(round)) % boxes.size();
        const Answer& got = answers[static_cast<std::size_t>(t)][static_cast<std::size_t>(round) * boxes.size() + i];
        ASSERT_TRUE(got == alone[k]) << "thread " << t << ", box " << k;
      }
    }
  }
}

}  // namespace
}  // namespace lmk
