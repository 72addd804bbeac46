// A PNG file of an 8-bit palette image, made with the standard library only.
#ifndef LMK_INFO_PNG_IMAGE_H_
#define LMK_INFO_PNG_IMAGE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace lmk {

struct PaletteColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
};

// `pixels` holds width * height palette indexes, row by row from the top;
// every index must name an entry of `palette` (at most 256).
std::string EncodePalettePng(int width, int height, const std::vector<std::uint8_t>& pixels,
                             const std::vector<PaletteColor>& palette);

// The CRC-32 of PNG chunks and zip files (polynomial 0xEDB88320).
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc = 0);

}  // namespace lmk

#endif  // LMK_INFO_PNG_IMAGE_H_
