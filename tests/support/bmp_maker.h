// BMP files made for the tests of the icon, with every header field under
// the test's control.
#ifndef LMK_TESTS_SUPPORT_BMP_MAKER_H_
#define LMK_TESTS_SUPPORT_BMP_MAKER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lmk::test {

struct BmpLayout {
  int bits = 24;
  std::uint32_t compression = 0;  // 0 BI_RGB, 1 and 2 RLE, 3 BI_BITFIELDS
  bool topDown = false;
  std::int32_t width = 22;
  std::int32_t height = 22;  // as stored is -height when topDown
  std::uint32_t headerSize = 40;
  std::vector<std::uint32_t> palette;    // 0xRRGGBB, written as blue, green, red, 0
  std::uint32_t coloursUsed = 0;         // the header's palette count
  std::array<std::uint32_t, 3> masks{};  // red, green, blue; written with BI_BITFIELDS

  BmpLayout& Bits(int v) {
    bits = v;
    return *this;
  }
  BmpLayout& Compression(std::uint32_t v) {
    compression = v;
    return *this;
  }
  BmpLayout& TopDown(bool v) {
    topDown = v;
    return *this;
  }
  BmpLayout& Width(std::int32_t v) {
    width = v;
    return *this;
  }
  BmpLayout& Height(std::int32_t v) {
    height = v;
    return *this;
  }
  BmpLayout& HeaderSize(std::uint32_t v) {
    headerSize = v;
    return *this;
  }
  BmpLayout& Palette(std::vector<std::uint32_t> v) {
    palette = std::move(v);
    return *this;
  }
  BmpLayout& ColoursUsed(std::uint32_t v) {
    coloursUsed = v;
    return *this;
  }
  BmpLayout& Masks(std::array<std::uint32_t, 3> v) {
    masks = v;
    return *this;
  }
};

// A whole file: headers, masks, palette, then the rows in the file's order.
// `value(x, rowFromBottom)` gives each pixel as stored: a palette index up to
// 8 bits, 0xRRGGBB at 24, the raw 16 or 32 bits otherwise.
std::string MakeBmp(const BmpLayout& layout, const std::function<std::uint32_t(int, int)>& value);

// The raw 16- or 32-bit pixel of a colour whose channels are 0 or 255.
std::uint32_t PackPure(std::uint32_t rgb, const std::array<std::uint32_t, 3>& masks);

void Put32(std::string* bytes, std::size_t at, std::uint32_t value);

}  // namespace lmk::test

#endif  // LMK_TESTS_SUPPORT_BMP_MAKER_H_
