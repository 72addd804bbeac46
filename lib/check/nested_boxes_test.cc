#include "lib/check/nested_boxes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace lmk {
namespace {

// Pushes, pops and points at random, with boxes of a few units so that
// misses are common, to depths well past where the tree first grows; after
// each step the innermost miss is the one a walk from the inside finds.
TEST(NestedBoxes, FindsTheInnermostBoxThatMissesAPoint) {
  std::mt19937 random(7);
  auto coordinate = [&] { return static_cast<std::int32_t>(random() % 12) - 6; };
  for (int round = 0; round < 20; ++round) {
    NestedBoxes boxes;
    std::vector<BoundingBox> open;
    // Early rounds ask before the boxes are deep, later ones only past 64.
    const std::size_t firstAsk = round % 2 == 0 ? 0 : 100;
    for (int step = 0; step < 3000; ++step) {
      const unsigned what = random() % 10;
      if (what < 4 && open.size() < 400) {
        BoundingBox b;
        b.west = coordinate() - 4;
        b.south = coordinate() - 4;
        b.east = b.west + static_cast<std::int32_t>(random() % 16);
        b.north = b.south + static_cast<std::int32_t>(random() % 16);
        if (random() % 50 == 0) b.east = INT32_MAX;  // the widest edges too
        boxes.Push(b);
        open.push_back(b);
      } else if (what < 6 && !open.empty()) {
        boxes.Pop();
        open.pop_back();
      } else if (open.size() >= firstAsk) {
        const std::int32_t x = coordinate(), y = coordinate();
        std::ptrdiff_t expected = -1;
        for (std::size_t i = open.size(); i-- > 0;) {
          if (!open[i].Contains(x, y)) {
            expected = static_cast<std::ptrdiff_t>(i);
            break;
          }
        }
        ASSERT_EQ(boxes.AllContain(x, y), expected < 0) << "round " << round << " step " << step;
        ASSERT_EQ(boxes.InnermostMiss(x, y), expected) << "round " << round << " step " << step;
      }
      ASSERT_EQ(boxes.size(), open.size());
    }
  }
}

}  // namespace
}  // namespace lmk
