#include "lib/build/tree_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "lib/parallel/worker_pool.h"
#include "tests/support/table_fixture.h"

namespace lmk {
namespace {

using test::FixturePoint;

std::vector<FixturePoint> Generated(std::mt19937& random, int shape, std::size_t n) {
  std::vector<FixturePoint> points;
  std::int32_t cx = static_cast<std::int32_t>(random() % 1000000);
  for (std::size_t i = 0; i < n; ++i) {
    std::int32_t x = 0, y = 0;
    switch (shape) {
      case 0:  // uniform world
        x = static_cast<std::int32_t>(random() % 36000000) - 18000000;
        y = static_cast<std::int32_t>(random() % 18000000) - 9000000;
        break;
      case 1:  // clustered, with a few points far out
        x = cx + static_cast<std::int32_t>(random() % 50) * (i % 7 == 0 ? 1000 : 1);
        y = cx / 3 + static_cast<std::int32_t>(random() % 60);
        break;
      case 2:  // one longitude
        x = cx;
        y = static_cast<std::int32_t>(random() % 100000);
        break;
      case 3:  // few places, many duplicates
        x = static_cast<std::int32_t>(random() % 4) * 3;
        y = static_cast<std::int32_t>(random() % 3) * 5;
        break;
      case 4:  // a small grid with ties on both axes
        x = static_cast<std::int32_t>(random() % 40);
        y = static_cast<std::int32_t>(random() % 40);
        break;
      case 5:  // dense blobs and empty regions: tasks, leaves and gaps at the top
        x = (static_cast<std::int32_t>(random() % 5) * 4000000) + static_cast<std::int32_t>(random() % 3000);
        y = (static_cast<std::int32_t>(random() % 3) * 3000000) + static_cast<std::int32_t>(random() % 3000);
        break;
      default:  // one place: a single leaf at the top, written in several stretches
        x = cx;
        y = cx / 2;
        break;
    }
    std::string name = "n";
    name += std::to_string(i);  // operator+ on a literal trips a false -Wrestrict in GCC 12
    points.push_back({x, y, name, i % 5 == 0 ? "s" : "", ""});
  }
  return points;
}

// The partitioning writer gives the bytes of the literal procedures, and its
// measure is their root size, on every number of threads.
TEST(AreaTreeWriter, MatchesTheLiteralTreeOnGeneratedInputs) {
  WorkerPool one(1), three(3), eight(8);
  std::mt19937 random(99);
  for (int round = 0; round < 56; ++round) {
    std::size_t n = round % 8 == 7 ? 40000 + random() % 30000 : 1 + random() % 4000;
    auto table = test::MakeTable(Generated(random, round % 7, n), round % 3 == 0 ? 3 : 2);
    std::string literal = test::LiteralTreeBytes(*table);
    for (WorkerPool* pool : {&one, &three, &eight}) {
      std::int64_t measured = 0;
      std::string fast = test::FastTreeBytes(*table, *pool, &measured);
      ASSERT_EQ(static_cast<std::int64_t>(literal.size()), measured) << "round " << round;
      ASSERT_TRUE(literal == fast) << "round " << round << " threads " << pool->threads();
    }
  }
}

// Most points in a few small cities, the rest spread over the world: each
// city lies in one cell of the grid and is split among the threads, round
// after round and several areas to a batch, before its quarters become
// tasks. The bytes are still the literal tree's.
TEST(AreaTreeWriter, SplitsCitiesLikeTheLiteralTree) {
  std::mt19937 random(7);
  std::vector<FixturePoint> points;
  const std::int32_t cities[3][2] = {{235000, 4885000}, {-7400000, 4070000}, {13970000, 3570000}};
  for (std::size_t i = 0; i < 200000; ++i) {
    std::int32_t x, y;
    if (i % 10 == 0) {
      x = static_cast<std::int32_t>(random() % 36000000) - 18000000;
      y = static_cast<std::int32_t>(random() % 18000000) - 9000000;
    } else {
      const std::int32_t* c = cities[random() % 3];
      x = c[0] + static_cast<std::int32_t>(random() % 20000) - static_cast<std::int32_t>(random() % 20000);
      y = c[1] + static_cast<std::int32_t>(random() % 20000) - static_cast<std::int32_t>(random() % 20000);
    }
    std::string name = "c";
    name += std::to_string(i % 977);
    points.push_back({x, y, name, "", ""});
  }
  auto table = test::MakeTable(points, 2);
  std::string literal = test::LiteralTreeBytes(*table);
  for (int threads : {1, 2, 8}) {
    WorkerPool pool(threads);
    std::int64_t measured = 0;
    std::string fast = test::FastTreeBytes(*table, pool, &measured);
    ASSERT_EQ(static_cast<std::int64_t>(literal.size()), measured) << threads;
    ASSERT_TRUE(literal == fast) << threads;
  }
}

}  // namespace
}  // namespace lmk
