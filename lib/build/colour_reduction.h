// Reducing the colours of an icon to a palette of at most 16 by median cut
// (the rule is given in full with IconFromBmp in lmk/icon.h).
#ifndef LMK_LIB_COLOUR_REDUCTION_H_
#define LMK_LIB_COLOUR_REDUCTION_H_

#include <array>
#include <cstdint>
#include <vector>

#include "lib/build/bmp_image.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// An icon's palette (0xRRGGBB) and each pixel's index into it, in the order
// of IconPixels.
struct IndexedIcon {
  std::vector<std::uint32_t> palette;  // at most 16, in order of first appearance
  std::array<std::uint8_t, kIconSide * kIconSide> index{};
  int colours = 0;  // distinct colours of the pixels before reduction
};

IndexedIcon ReduceColours(const IconPixels& pixels);

LMK_END_NAMESPACE

#endif  // LMK_LIB_COLOUR_REDUCTION_H_
