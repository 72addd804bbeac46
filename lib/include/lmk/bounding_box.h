// A box of four coordinates, always in the order east, north, west, south.
// Where it bounds points it is half-open: west <= x < east, south <= y < north.
#ifndef LMK_LIB_BOUNDING_BOX_H_
#define LMK_LIB_BOUNDING_BOX_H_

#include <cstdint>

namespace lmk {

struct BoundingBox {
  std::int32_t east = 0;
  std::int32_t north = 0;
  std::int32_t west = 0;
  std::int32_t south = 0;

  bool Contains(std::int32_t x, std::int32_t y) const {
    return west <= x && x < east && south <= y && y < north;
  }
  bool operator==(const BoundingBox&) const = default;
};

}  // namespace lmk

#endif  // LMK_LIB_BOUNDING_BOX_H_
