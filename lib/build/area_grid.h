// The grid of a tree's top: every area down to a given depth divided, as
// the tree divides it, whatever it holds.
#ifndef LMK_LIB_BUILD_AREA_GRID_H_
#define LMK_LIB_BUILD_AREA_GRID_H_

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lmk/bounding_box.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

constexpr std::uint32_t kOutside = 0xFFFFFFFFu;

// The bits of v (16 at most) moved to the even places: a column or row
// as its share of a cell number.
inline std::uint32_t SpreadBits(std::uint32_t v) {
  v = (v | v << 8) & 0x00FF00FFu;
  v = (v | v << 4) & 0x0F0F0F0Fu;
  v = (v | v << 2) & 0x33333333u;
  v = (v | v << 1) & 0x55555555u;
  return v;
}

// One axis of a grid. An area splits at a point that depends on its own
// extent on that axis alone, so every area of a level whose cells share a
// column splits at the same coordinate, and the splits in their order never
// decrease: a coordinate's column is the number of splits at or before it.
// That number is found in a table of equal buckets, each holding at most one
// split value, so that a cell costs the same at every depth; the buckets
// hold it spread already, as SpreadBits gives it.
class GridAxis {
 public:
  // The axis over [low, high) divided `depth` times.
  GridAxis(std::int64_t low, std::int64_t high, int depth) : low_(low) {
    Collect(low, high, depth);
    std::int64_t gap = 0;  // the smallest between distinct splits
    for (std::size_t k = 1; k < splits_.size(); ++k) {
      std::int64_t d = splits_[k] - splits_[k - 1];
      if (d > 0 && (gap == 0 || d < gap)) gap = d;
    }
    std::int64_t extent = high > low ? high - low : 1;
    shift_ = 62;
    if (gap > 0) {
      shift_ = 0;
      while ((std::int64_t{2} << shift_) <= gap) ++shift_;
    }
    std::int64_t buckets = ((extent - 1) >> shift_) + 1;
    if (buckets > kMostBuckets) return;  // crowded splits: searched instead
    buckets_.resize(static_cast<std::size_t>(buckets));
    std::size_t before = 0;
    for (std::int64_t b = 0; b < buckets; ++b) {
      std::int64_t begin = low + (b << shift_);
      while (before < splits_.size() && splits_[before] < begin) ++before;
      Bucket& bucket = buckets_[static_cast<std::size_t>(b)];
      std::size_t after = before;
      if (before < splits_.size() && splits_[before] < begin + (std::int64_t{1} << shift_)) {
        bucket.split = splits_[before];
        while (after < splits_.size() && splits_[after] == bucket.split) ++after;
      }
      bucket.before = SpreadBits(static_cast<std::uint32_t>(before));
      bucket.after = SpreadBits(static_cast<std::uint32_t>(after));
    }
  }

  // The column of a coordinate in [low, high), spread.
  std::uint32_t SpreadIndexOf(std::int32_t v) const {
    if (buckets_.empty()) {
      std::size_t lo = 0, n = splits_.size();
      while (n > 0) {  // the first split beyond v
        std::size_t half = n / 2;
        if (splits_[lo + half] <= v) {
          lo += half + 1;
          n -= half + 1;
        } else {
          n = half;
        }
      }
      return SpreadBits(static_cast<std::uint32_t>(lo));
    }
    const Bucket& bucket = buckets_[static_cast<std::size_t>((std::int64_t{v} - low_) >> shift_)];
    return v >= bucket.split ? bucket.after : bucket.before;
  }

 private:
  static constexpr std::int64_t kMostBuckets = 1 << 12;
  struct Bucket {
    std::int64_t split = INT64_MAX;  // the split value inside the bucket, if any
    std::uint32_t before = 0;        // the column below it and at or above it
    std::uint32_t after = 0;
  };

  // The splits of [low, high) and below, in their order along the axis; the
  // halves as AreaDivision's quarters have them.
  void Collect(std::int64_t low, std::int64_t high, int depth) {
    if (depth == 0) return;
    std::int64_t half = (high - low + 1) / 2;
    Collect(low, std::min(low + half, high), depth - 1);
    splits_.push_back(low + half);
    Collect(low + half, std::min(low + 2 * half, high), depth - 1);
  }

  std::int64_t low_;
  int shift_ = 0;
  std::vector<std::int64_t> splits_;
  std::vector<Bucket> buckets_;
};

// The grid: every area down to the grid's depth divided, whatever it holds.
// Its cells are numbered as the division goes: four times the cell of the
// area above, plus 2 for the eastern half and 1 for the northern quarter.
class Grid {
 public:
  Grid(const BoundingBox& root, int depth)
      : root_(root), depth_(depth), x_(root.west, root.east, depth), y_(root.south, root.north, depth) {}

  static std::size_t Cells(int depth) { return std::size_t{1} << (2 * depth); }
  std::size_t cells() const { return Cells(depth_); }

  // The cell of a point, or kOutside for one outside the root.
  std::uint32_t CellOf(std::int32_t x, std::int32_t y) const {
    if (!root_.Contains(x, y)) return kOutside;
    return x_.SpreadIndexOf(x) << 1 | y_.SpreadIndexOf(y);
  }

 private:
  BoundingBox root_;
  int depth_;
  GridAxis x_;
  GridAxis y_;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_BUILD_AREA_GRID_H_
