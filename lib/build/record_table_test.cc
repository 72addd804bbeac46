#include "lib/build/record_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "lib/build/longitude_index.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/lmk_record.h"
#include "tests/support/table_fixture.h"

namespace lmk {
namespace {

using test::FixturePoint;
using test::MakeTable;

std::vector<FixturePoint> WithX(const std::vector<std::int32_t>& xs) {
  std::vector<FixturePoint> points;
  for (std::int32_t x : xs) points.push_back({x, 0, "p"});
  return points;
}

std::vector<std::int32_t> LiteralIndex(const std::vector<FixturePoint>& points) {
  auto table = MakeTable(points);
  table->BuildIndexByInsertion();
  return table->index();
}

TEST(LongitudeIndex, TieOrderOfTheInsertion) {
  struct Case {
    std::vector<std::int32_t> xs;
    std::vector<std::int32_t> index;
  } cases[] = {
      {{500, 100, 300, 300, 200, 300}, {1, 4, 5, 3, 2, 0}},
      {{7, 7, 7, 7, 7}, {1, 3, 4, 2, 0}},
      {{5, 7, 7, 7, 9, 7}, {0, 3, 5, 2, 1, 4}},
      {{3}, {0}},
      {{-5, 2147483640, -2147483640, 0}, {2, 0, 3, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.index, LiteralIndex(WithX(c.xs)));
    EXPECT_EQ(c.index, MakeTable(WithX(c.xs))->index()) << "fast build";
  }
}

// The insertion procedure, directly on keys.
std::vector<std::int32_t> InsertionOrder(const std::vector<std::int32_t>& keys) {
  std::vector<std::int32_t> order;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(keys.size()); ++i) {
    std::int32_t lo = 0, hi = i, p = -1;
    while (lo != hi) {
      std::int32_t mid = (lo + hi) / 2;
      std::int32_t v = keys[order[mid]];
      if (keys[i] < v) hi = mid;
      else if (keys[i] > v) lo = mid + 1;
      else { p = mid; break; }
    }
    order.insert(order.begin() + (p < 0 ? lo : p), i);
  }
  return order;
}

TEST(LongitudeIndex, FastBuildMatchesInsertionOnHeavyTies) {
  std::mt19937 random(12345);
  WorkerPool one(1), five(5), eight(8);
  // Few distinct keys, many points; sizes across the small-group and
  // large-group paths of the fast build, and across its blocks of 2^16
  // entries; split among different numbers of threads.
  for (int round = 0; round < 40; ++round) {
    std::size_t n = round < 30 ? 1 + random() % 3000 : 20000 + random() % 80000;
    std::int32_t distinct = 1 + static_cast<std::int32_t>(random() % (round % 5 == 0 ? 3 : round % 2 ? 200 : 40000));
    std::vector<std::int32_t> keys(n);
    for (auto& k : keys) k = static_cast<std::int32_t>(random() % distinct) * 7 - 300;
    std::vector<std::int32_t> literal = InsertionOrder(keys);
    for (WorkerPool* pool : {&one, &five, &eight}) {
      std::vector<std::int32_t> fast = OrderByLongitudeInsertion(keys, *pool);
      ASSERT_EQ(literal, fast) << "round " << round << " n " << n << " threads " << pool->threads();
    }
  }
}

TEST(LongitudeIndex, FastBuildHandlesTheWholeKeyRange) {
  std::mt19937 random(5);
  const std::int32_t extremes[] = {2147483647, -2147483647 - 1, 0, -1, 1, 2147483646};
  std::vector<std::int32_t> keys(500);
  for (auto& k : keys) k = extremes[random() % 6];
  WorkerPool pool(3);
  EXPECT_EQ(InsertionOrder(keys), OrderByLongitudeInsertion(keys, pool));
}

// Most keys crowded into a narrow range beside a few spread wide: the
// crowded range falls into one bucket of the first pass, too large for one
// thread. The order depends only on how keys compare, so the same keys
// spaced evenly over the whole range, where no bucket is crowded, must give
// the same index.
TEST(LongitudeIndex, CrowdedBucketOrdersLikeTheSameKeysSpreadOut) {
  std::mt19937 random(31);
  struct Case {
    std::int32_t crowd;   // crowded keys lie in [0, crowd)
    std::int32_t spread;  // the others in [-spread, spread)
  } cases[] = {{30000, 1 << 30}, {1000, 1 << 21}, {200000, 1 << 29}};
  WorkerPool one(1), five(5), eight(8);
  for (const Case& c : cases) {
    std::vector<std::int32_t> keys(150000);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      keys[i] = i % 10 == 0 ? static_cast<std::int32_t>(random() % (2u * static_cast<std::uint32_t>(c.spread))) - c.spread
                            : static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(c.crowd));
    }
    std::vector<std::int32_t> distinct = keys;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::int64_t step = (std::int64_t{1} << 32) / static_cast<std::int64_t>(distinct.size() + 1);
    std::vector<std::int32_t> even(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      std::int64_t rank = std::lower_bound(distinct.begin(), distinct.end(), keys[i]) - distinct.begin();
      even[i] = static_cast<std::int32_t>(-(std::int64_t{1} << 31) + (rank + 1) * step);
    }
    std::vector<std::int32_t> expected = OrderByLongitudeInsertion(even, one);
    for (WorkerPool* pool : {&one, &five, &eight}) {
      ASSERT_EQ(expected, OrderByLongitudeInsertion(keys, *pool)) << c.crowd << " threads " << pool->threads();
    }
  }
}

TEST(LongitudeIndex, TableBuildsMatchOnRandomInput) {
  std::mt19937 random(7);
  std::vector<FixturePoint> points;
  for (int i = 0; i < 5000; ++i) points.push_back({static_cast<std::int32_t>(random() % 400), 0, "x"});
  auto table = MakeTable(points);
  std::vector<std::int32_t> fast = table->index();
  table->BuildIndexByInsertion();
  EXPECT_EQ(table->index(), fast);
}

// x 500, 100, 300, 300, 200, 300 at y 10, 10, 10, 20, 30, 10.
std::unique_ptr<RecordTable> SixPoints() {
  return MakeTable({{500, 10, "a"}, {100, 10, "b"}, {300, 10, "c"},
                    {300, 20, "d"}, {200, 30, "e"}, {300, 10, "f"}});
}

TEST(RecordTable, LowerPosition) {
  auto table = SixPoints();
  ASSERT_EQ((std::vector<std::int32_t>{1, 4, 5, 3, 2, 0}), table->index());
  std::pair<std::int32_t, std::int32_t> cases[] = {{50, 0}, {100, 0}, {150, 1}, {300, 2},
                                                    {301, 5}, {500, 5}, {501, 6}};
  for (auto [key, position] : cases) EXPECT_EQ(position, table->LowerPosition(key)) << key;
}

TEST(RecordTable, CollectInRect) {
  auto table = SixPoints();
  struct Case {
    BoundingBox rect;
    std::vector<std::int32_t> items;
  } cases[] = {
      {{300, 30, 100, 10}, {1}},
      {{301, 31, 100, 10}, {1, 4, 5, 3, 2}},
      {{501, 11, 0, 10}, {1, 5, 2, 0}},
      {{300, 100, 300, 0}, {}},
  };
  for (const Case& c : cases) {
    EntryList list;
    table->CollectInRect(c.rect, &list);
    EXPECT_EQ(c.items, list.items);
    EXPECT_EQ(static_cast<std::int64_t>(c.items.size()) * 15, list.total);
  }
  // A second query appends and adds to the total.
  EntryList list;
  table->CollectInRect({300, 30, 100, 10}, &list);
  table->CollectInRect({501, 11, 0, 10}, &list);
  EXPECT_EQ((std::vector<std::int32_t>{1, 1, 5, 2, 0}), list.items);
  EXPECT_EQ(75, list.total);
}

TEST(RecordTable, StringsByRecordType) {
  std::vector<FixturePoint> points = {{1, 1, "a", "b", "c"}, {2, 2, "Ab"}};
  auto plain = MakeTable(points, 2);
  EXPECT_EQ(15, plain->entry(0).size());
  EXPECT_EQ("a", plain->Name(0));
  EXPECT_EQ("", plain->SecondString(0));
  EXPECT_EQ(16, plain->entry(1).size());
  EXPECT_EQ("Ab", plain->Name(1));

  auto extended = MakeTable(points, 3);
  EXPECT_EQ(19, extended->entry(0).size());
  EXPECT_EQ("b", extended->SecondString(0));
  EXPECT_EQ("c", extended->ThirdString(0));
  EXPECT_EQ(std::string("a\0b\0c\0", 6), std::string(extended->RecordStrings(0), 6));
  EXPECT_EQ(18, extended->entry(1).size());
  EXPECT_EQ(2, extended->entry(1).x);
}

// Names kept alone, then widened: across several segments of strings (the
// old ones given back on the way), a second time for names appended after
// the first widening, and followed by points with all three strings. Every
// point reads back as it was given, in point and in extended records.
TEST(RecordTable, NamesKeptAloneWidenToExtendedRecords) {
  auto nameOf = [](std::size_t i) { return std::string(i % 7 == 0 ? "" : "name ") + std::to_string(i * 7919); };
  constexpr std::size_t kFirst = 900000;  // some 12 MB of names: three segments
  constexpr std::size_t kSecond = 1000;
  RecordTable table;
  for (std::size_t i = 0; i < kFirst; ++i) table.AppendName(static_cast<std::int32_t>(i), 1, nameOf(i));
  WorkerPool pool(1);
  table.Finish(2, {2000000, 2, -1, 0}, pool);
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, kFirst - 1}) {
    EXPECT_EQ(nameOf(i), table.Name(static_cast<std::int32_t>(i)));
    EXPECT_EQ(static_cast<std::int32_t>(kLmkPointFixedSize + nameOf(i).size() + 1),
              table.entry(static_cast<std::int32_t>(i)).size());
  }
  table.WidenNames();
  for (std::size_t i = kFirst; i < kFirst + kSecond; ++i) table.AppendName(static_cast<std::int32_t>(i), 1, nameOf(i));
  table.WidenNames();
  table.WidenNames();  // nothing left to widen
  table.Append(-5, 1, "full", "second", "");
  table.Append(-6, 1, "", "", "third");
  table.Finish(3, {2000000, 2, -7, 0}, pool);
  ASSERT_EQ(static_cast<std::int32_t>(kFirst + kSecond + 2), table.count());
  for (std::size_t i = 0; i < kFirst + kSecond; ++i) {
    std::int32_t k = static_cast<std::int32_t>(i);
    std::string want = nameOf(i) + std::string(3, '\0');
    ASSERT_EQ(want, std::string(table.RecordStrings(k), want.size())) << i;
    ASSERT_EQ(static_cast<std::int32_t>(kLmkPointFixedSize + want.size()), table.entry(k).size()) << i;
    ASSERT_EQ(k, table.entry(k).x);
  }
  std::int32_t last = table.count() - 1;
  EXPECT_EQ(std::string("full\0second\0\0", 13), std::string(table.RecordStrings(last - 1), 13));
  EXPECT_EQ("third", table.ThirdString(last));
  EXPECT_EQ(kLmkPointFixedSize + 8, table.entry(last).size());
}

}  // namespace
}  // namespace lmk
