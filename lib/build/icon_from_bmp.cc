/*
 * Turns a BMP into the bytes of a 4-bit icon: ReadIconPixels decodes it or gives the error to
 * return, ReduceColours makes palette and indices, and IconFromBmp writes both behind the headers
 * copied from kIconBytes.
 */
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "lib/build/bmp_image.h"
#include "lib/build/colour_reduction.h"
#include "lmk/icon.h"

LMK_BEGIN_NAMESPACE

namespace {

constexpr std::size_t kHeadersSize = 54;
constexpr std::size_t kPaletteSize = 4 * kIconColours;
constexpr std::size_t kRowSize = 12;

}  // namespace

Result<BmpIcon> IconFromBmp(std::string_view bmp) {
  Result<IconPixels> pixels = ReadIconPixels(bmp);
  if (!pixels.ok()) return pixels.error();
  IndexedIcon indexed = ReduceColours(*pixels);
  BmpIcon icon;
  icon.colours = indexed.colours;
  std::memcpy(icon.bytes.data(), kIconBytes, kHeadersSize);
  unsigned char* palette = icon.bytes.data() + kHeadersSize;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kIconColours); ++i) {
    const std::uint32_t rgb = i < indexed.palette.size() ? indexed.palette[i] : 0xffffff;  // unused: white
    // Stored as blue, green, red and a zero: 0x123456 becomes 56 34 12 00.
    palette[4 * i] = static_cast<unsigned char>(rgb);
    palette[4 * i + 1] = static_cast<unsigned char>(rgb >> 8);
    palette[4 * i + 2] = static_cast<unsigned char>(rgb >> 16);
    palette[4 * i + 3] = 0;
  }
  unsigned char* rows = palette + kPaletteSize;
  for (std::size_t row = 0; row < static_cast<std::size_t>(kIconSide); ++row) {
    for (std::size_t x = 0; x < static_cast<std::size_t>(kIconSide); x += 2) {
      const std::size_t p = row * kIconSide + x;
      // The left pixel takes the high half: indices 3 and 10 give 0x3a.
      rows[row * kRowSize + x / 2] = static_cast<unsigned char>(indexed.index[p] << 4 | indexed.index[p + 1]);
    }
    // 22 pixels fill 11 bytes; the twelfth pads the row to a multiple of four.
    rows[row * kRowSize + kRowSize - 1] = 0;
  }
  return icon;
}

LMK_END_NAMESPACE
