#include "lib/build/area_grid.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "lib/build/area_division.h"

namespace lmk {
namespace {

// The cell as the tree finds it: quarter by quarter from the root down.
std::uint32_t DescendedCell(const BoundingBox& root, int depth, std::int32_t x, std::int32_t y) {
  if (!root.Contains(x, y)) return kOutside;
  BoundingBox box = root;
  std::uint32_t cell = 0;
  for (int level = 0; level < depth; ++level) {
    AreaDivision division(box);
    int quarter = division.QuarterOf(x, y);
    cell = cell * 4 + static_cast<std::uint32_t>(quarter);
    box = division.Quarter(quarter / 2, quarter % 2);
  }
  return cell;
}

// Coordinates worth asking for on an axis [low, high): both ends, every
// split of the first levels and its neighbours, and random ones.
std::vector<std::int32_t> Probes(std::int64_t low, std::int64_t high, int depth, std::mt19937& random) {
  std::vector<std::int64_t> at = {low - 1, low, low + 1, high - 2, high - 1, high};
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges = {{low, high}};
  for (int level = 0; level < depth && level < 7; ++level) {
    std::vector<std::pair<std::int64_t, std::int64_t>> next;
    for (auto [a, b] : ranges) {
      std::int64_t half = (b - a + 1) / 2;
      for (std::int64_t d = -1; d <= 1; ++d) at.push_back(a + half + d);
      next.push_back({a, std::min(a + half, b)});
      next.push_back({a + half, std::min(a + 2 * half, b)});
    }
    ranges.swap(next);
  }
  std::uniform_int_distribution<std::int64_t> inside(low, high > low ? high - 1 : low);
  for (int k = 0; k < 200; ++k) at.push_back(inside(random));
  std::vector<std::int32_t> probes;
  for (std::int64_t v : at) {
    if (v >= INT32_MIN && v <= INT32_MAX) probes.push_back(static_cast<std::int32_t>(v));
  }
  return probes;
}

TEST(Grid, CellsAreTheQuartersOfTheDivision) {
  struct Case {
    BoundingBox root;  // east, north, west, south
    std::vector<int> depths;
  };
  const std::vector<Case> cases = {
      {{18000000, 9000000, -18000000, -9000000}, {0, 1, 2, 3, 6}},  // the world
      {{250001, 4812345, 249000, 4800007}, {1, 4, 6, 9}},            // a city, odd extents
      {{5, 3, 0, 0}, {1, 2, 3, 6, 8}},                               // fewer units than cells: equal splits
      {{1, 1, 0, 0}, {1, 4}},                                        // one unit
      {{7, 1000000, 6, 0}, {3, 6}},                                  // one column, many rows
      {{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, {1, 5, 6}},     // the whole range
      {{INT32_MAX, -5, INT32_MAX - 70, -200}, {2, 6, 12}},           // at the edge, many levels
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    for (int depth : c.depths) {
      Grid grid(c.root, depth);
      std::vector<std::int32_t> xs = Probes(c.root.west, c.root.east, depth, random);
      std::vector<std::int32_t> ys = Probes(c.root.south, c.root.north, depth, random);
      int wrong = 0;
      for (std::int32_t x : xs) {
        for (std::int32_t y : ys) {
          std::uint32_t expected = DescendedCell(c.root, depth, x, y);
          std::uint32_t got = grid.CellOf(x, y);
          if (got != expected && ++wrong <= 3) {
            ADD_FAILURE() << "box " << c.root.west << ".." << c.root.east << " x " << c.root.south << ".."
                          << c.root.north << " depth " << depth << " point " << x << "," << y << ": cell " << got
                          << ", the division gives " << expected;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace lmk
