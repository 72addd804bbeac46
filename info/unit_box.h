// A box in units of 1e-5 degree, 64 bits wide, so that edges beyond the
// 32-bit range of the format keep their meaning. In the order west, south,
// east, north, unlike the format's BoundingBox.
#ifndef LMK_INFO_UNIT_BOX_H_
#define LMK_INFO_UNIT_BOX_H_

#include <cstdint>

namespace lmk {

// Half-open where it bounds points (west <= x < east, south <= y < north),
// except where a comment says that both ends are inclusive.
struct UnitBox {
  std::int64_t west = 0;
  std::int64_t south = 0;
  std::int64_t east = 0;
  std::int64_t north = 0;
};

}  // namespace lmk

#endif  // LMK_INFO_UNIT_BOX_H_
