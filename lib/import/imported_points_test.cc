#include "lib/import/imported_points.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/table_fixture.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

// Points appended in batches of any size, their rooms filled in any order,
// give the table, the count, the box and the flag of adding them one by
// one: the margin comes from the first point of all.
TEST(PointBatch, BatchesGiveWhatThePointsOneByOneGive) {
  std::mt19937 random(3);
  for (int round = 0; round < 30; ++round) {
    std::size_t n = random() % 300;
    ImportBounds oneByOne;
    bool extended = false;
    ImportedPoints direct, laterFilled;
    PointBatch batch, twin;
    std::vector<PointBatch> waiting;
    std::vector<RecordTable::Room> rooms;
    auto endBatch = [&] {
      batch.MoveTo(&direct);
      rooms.push_back(twin.Place(&laterFilled));
      waiting.push_back(std::move(twin));
      twin = PointBatch();
    };
    std::string expected;
    for (std::size_t i = 0; i < n; ++i) {
      std::int32_t x = static_cast<std::int32_t>(random() % 2001) - 1000;
      std::int32_t y = static_cast<std::int32_t>(random() % 2001) - 1000;
      std::string name = "p";
      name += std::to_string(i);  // operator+ on a literal trips a false -Wrestrict in GCC 12
      std::string second = random() % 9 == 0 ? "s" : "";
      oneByOne.Add(x, y);
      extended = extended || !second.empty();
      std::string strings = name;
      strings += '\0';
      strings += second;
      strings.append(2, '\0');
      expected += test::Le32(static_cast<std::int32_t>(8 + strings.size())) + test::Le32(x) + test::Le32(y) + strings;
      batch.Add(x, y, name, second, "");
      twin.Add(x, y, name, second, "");
      if (random() % 7 == 0) endBatch();
    }
    endBatch();
    // The rooms of the second set are filled last first.
    for (std::size_t k = waiting.size(); k-- > 0;) waiting[k].Fill(&laterFilled, rooms[k]);
    for (const ImportedPoints* points : {&direct, &laterFilled}) {
      EXPECT_EQ(expected, test::CategoryEntries(*points->table)) << round;
      EXPECT_EQ(test::CategoryTrailer(oneByOne), test::CategoryTrailer(points->bounds)) << round;
      EXPECT_EQ(extended, points->extended) << round;
    }
  }
}

}  // namespace
}  // namespace lmk
