/*
 * Builds a BMP file in memory, low byte first: headers, optional masks, palette, then padded rows.
 * MakeBmp works out the offset and sizes before it writes, because the header stores them ahead of
 * the data. The layout's fields are not checked against each other, so a header may contradict its
 * pixels.
 */
#include "tests/support/bmp_maker.h"

namespace lmk::test {

namespace {

void Append16(std::string* b, std::uint32_t v) {
  b->push_back(static_cast<char>(v & 0xff));
  b->push_back(static_cast<char>(v >> 8 & 0xff));
}

void Append32(std::string* b, std::uint32_t v) {
  Append16(b, v & 0xffff);
  Append16(b, v >> 16);
}

}  // namespace

// Overwrites in place, low byte first; all four bytes must already exist, as indexing does not
// grow the string.
void Put32(std::string* bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xff);
}

std::uint32_t PackPure(std::uint32_t rgb, const std::array<std::uint32_t, 3>& masks) {
  std::uint32_t raw = 0;
  for (int c = 0; c < 3; ++c) {
    // Any nonzero channel sets its whole mask: 0xff0000 with a red mask of 0xf800 gives 0xf800.
    if (rgb >> (16 - 8 * c) & 0xff) raw |= masks[static_cast<std::size_t>(c)];
  }
  return raw;
}

std::string MakeBmp(const BmpLayout& l, const std::function<std::uint32_t(int, int)>& value) {
  const bool bitfields = l.compression == 3;
  // Only a 40-byte header has its masks behind it; a longer one counts them in its own size.
  const std::uint32_t masksAfter = bitfields && l.headerSize == 40 ? 12 : 0;
  const std::uint32_t offset = 14 + l.headerSize + masksAfter + 4 * static_cast<std::uint32_t>(l.palette.size());
  // Rows are padded to four bytes: 22 pixels of 24 bits make 528 bits, 559 / 32 = 17 words, 68
  // bytes.
  const std::uint32_t stride = (static_cast<std::uint32_t>(l.width) * static_cast<std::uint32_t>(l.bits) + 31) / 32 * 4;
  const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(l.height);
  std::string b = "BM";
  Append32(&b, offset + imageSize);
  Append32(&b, 0);
  Append32(&b, offset);
  Append32(&b, l.headerSize);
  Append32(&b, static_cast<std::uint32_t>(l.width));
  Append32(&b, static_cast<std::uint32_t>(l.topDown ? -l.height : l.height));
  Append16(&b, 1);
  Append16(&b, static_cast<std::uint32_t>(l.bits));
  Append32(&b, l.compression);
  Append32(&b, imageSize);
  Append32(&b, 2835);
  Append32(&b, 2835);
  Append32(&b, l.coloursUsed);
  Append32(&b, 0);
  if (l.headerSize > 40 || bitfields) {
    for (std::uint32_t m : l.masks) Append32(&b, bitfields ? m : 0);
  }
  b.resize(14 + l.headerSize + masksAfter, '\0');
  for (std::uint32_t rgb : l.palette) Append32(&b, rgb & 0xffffff);
  for (int row = 0; row < l.height; ++row) {
    const int fromBottom = l.topDown ? l.height - 1 - row : row;
    std::string line(stride, '\0');
    for (int x = 0; x < l.width; ++x) {
      const std::uint32_t v = value(x, fromBottom);
      const auto ux = static_cast<std::size_t>(x);
      if (l.bits <= 8) {
        const std::size_t bit = ux * static_cast<std::size_t>(l.bits);
        // The leftmost pixel takes the highest bits: at 4 bits, x = 1 shifts by 8 - 4 - 4 = 0,
        // into the low half.
        line[bit / 8] = static_cast<char>(static_cast<unsigned char>(line[bit / 8]) |
                                          v << (8 - l.bits - static_cast<int>(bit % 8)));
      } else {
        for (int i = 0; i < l.bits / 8; ++i) {
          line[ux * static_cast<std::size_t>(l.bits / 8) + static_cast<std::size_t>(i)] =
              static_cast<char>(v >> (8 * i) & 0xff);
        }
      }
    }
    b += line;
  }
  return b;
}

}  // namespace lmk::test
