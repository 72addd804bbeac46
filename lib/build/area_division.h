// How an area of the tree is divided: into a western and an eastern half of
// width e, each into a southern and a northern quarter of height h, with e
// and h the half width and half height of the area being divided. The
// eastern half is not clipped to the area; its quarters are.
#ifndef LMK_LIB_AREA_DIVISION_H_
#define LMK_LIB_AREA_DIVISION_H_

#include <algorithm>
#include <cstdint>

#include "lmk/bounding_box.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// A leaf quarter may hold this many points before it is divided.
constexpr std::int32_t kMaxLeafPoints = 20;

struct AreaDivision {
  std::int64_t east, north, west, south, e, h;

  explicit AreaDivision(const BoundingBox& b)
      : east(b.east), north(b.north), west(b.west), south(b.south),
        e((east - west + 1) / 2), h((north - south + 1) / 2) {}

  std::int64_t HalfWest(int k) const { return west + k * e; }
  BoundingBox Half(int k) const {
    std::int64_t d = HalfWest(k);
    return {static_cast<std::int32_t>(d + e), static_cast<std::int32_t>(north),
            static_cast<std::int32_t>(d), static_cast<std::int32_t>(south)};
  }
  BoundingBox Quarter(int k, int q) const {
    std::int64_t d = HalfWest(k), g = south + q * h;
    return {static_cast<std::int32_t>(std::min(d + e, east)),
            static_cast<std::int32_t>(std::min(g + h, north)), static_cast<std::int32_t>(d),
            static_cast<std::int32_t>(g)};
  }
  // Slot 2k + q of the quarter that holds a point of the area: every point
  // inside the area lies in exactly one of its quarters.
  int QuarterOf(std::int32_t x, std::int32_t y) const {
    return (x >= west + e ? 2 : 0) + (y >= south + h ? 1 : 0);
  }
  // Leaves stay leaves however full once the divided area is this small.
  bool Divides(std::int64_t points) const { return points > kMaxLeafPoints && e >= 2 && h >= 2; }
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_AREA_DIVISION_H_
