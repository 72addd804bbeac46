// The grid of a tree's top: every area down to a given depth divided, as
// the tree divides it, whatever it holds.
#ifndef LMK_LIB_BUILD_AREA_GRID_H_
#define LMK_LIB_BUILD_AREA_GRID_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/build/area_division.h"
#include "lmk/bounding_box.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

constexpr std::uint32_t kOutside = 0xFFFFFFFFu;

// The grid: every area down to the grid's depth divided, whatever it holds.
// Each area keeps the longitude and latitude at which it is divided; areas
// are numbered level by level, those of level l from (4^l - 1) / 3 on, in
// the order of their cells.
class Grid {
 public:
  Grid(const BoundingBox& root, int depth) : root_(root), depth_(depth) {
    std::size_t areas = (Cells(depth) - 1) / 3;
    splitX_.resize(areas);
    splitY_.resize(areas);
    std::vector<BoundingBox> boxes(areas);
    if (areas > 0) boxes[0] = root;
    for (int level = 0; level < depth; ++level) {
      std::size_t first = (Cells(level) - 1) / 3;
      for (std::size_t k = 0; k < Cells(level); ++k) {
        AreaDivision division(boxes[first + k]);
        splitX_[first + k] = division.west + division.e;
        splitY_[first + k] = division.south + division.h;
        if (level + 1 == depth) continue;
        std::size_t child = (Cells(level + 1) - 1) / 3 + 4 * k;
        for (int c = 0; c < 4; ++c) boxes[child + static_cast<std::size_t>(c)] = division.Quarter(c / 2, c % 2);
      }
    }
  }

  static std::size_t Cells(int depth) { return std::size_t{1} << (2 * depth); }
  std::size_t cells() const { return Cells(depth_); }

  // The cell of a point, or kOutside for one outside the root.
  std::uint32_t CellOf(std::int32_t x, std::int32_t y) const {
    if (!root_.Contains(x, y)) return kOutside;
    std::uint32_t cell = 0;
    std::size_t area = 0;
    for (int level = 0; level < depth_; ++level) {
      cell = cell * 4 + (x >= splitX_[area] ? 2u : 0u) + (y >= splitY_[area] ? 1u : 0u);
      area = (Cells(level + 1) - 1) / 3 + cell;
    }
    return cell;
  }

 private:
  BoundingBox root_;
  int depth_;
  std::vector<std::int64_t> splitX_;
  std::vector<std::int64_t> splitY_;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_BUILD_AREA_GRID_H_
