// Reading the pixels of a small BMP file. Every size and offset in its
// headers is checked against the file before it is used.
#ifndef LMK_LIB_BMP_IMAGE_H_
#define LMK_LIB_BMP_IMAGE_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "lmk/config.h"
#include "lmk/error.h"

LMK_BEGIN_NAMESPACE

constexpr int kIconSide = 22;

// The colours (0xRRGGBB) of a 22 x 22 image, the bottom row first and each
// row from left to right, whatever the row order of the file.
struct IconPixels {
  std::array<std::uint32_t, kIconSide * kIconSide> rgb{};
  std::uint32_t& at(int x, int rowFromBottom) { return rgb[static_cast<std::size_t>(rowFromBottom * kIconSide + x)]; }
};

// The pixels of a 22 x 22 BMP of 1, 4, 8 or 24 bits (BI_RGB) or 16 or 32
// bits (BI_RGB or BI_BITFIELDS); alpha is not read. Anything else gives an
// Error whose reason is one short clause about the file.
[[nodiscard]] Result<IconPixels> ReadIconPixels(std::string_view bmp);

LMK_END_NAMESPACE

#endif  // LMK_LIB_BMP_IMAGE_H_
