/*
 * Builds a whole PNG file in one string: signature, then IHDR, PLTE, tRNS, IDAT and IEND chunks in
 * that order. A helper frames each body with its length and checksum. Pixels stay palette indexes
 * throughout, and only the row data is compressed.
 */
#include "info/png_image.h"

#include <array>
#include <string_view>

#include "info/zlib_stream.h"

namespace lmk {

namespace {

// Entry n is byte n after eight shift steps, lowest bit first, so the checksum loop handles a
// whole byte per lookup.
std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

void AppendBe32(std::uint32_t v, std::string* out) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Length, type, data and the CRC of type and data.
void AppendChunk(const char type[5], std::string_view data, std::string* out) {
  AppendBe32(static_cast<std::uint32_t>(data.size()), out);
  std::size_t start = out->size();
  out->append(type, 4);
  out->append(data);
  AppendBe32(Crc32(out->data() + start, out->size() - start), out);
}

}  // namespace

std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc) {
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  const auto* p = static_cast<const unsigned char*>(data);
  // The inversion here and the one at the return cancel between calls, so an earlier result passed
  // as crc is continued over further data; size 0 gives crc back unchanged.
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::string EncodePalettePng(int width, int height, const std::vector<std::uint8_t>& pixels,
                             const std::vector<PaletteColor>& palette) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  AppendBe32(static_cast<std::uint32_t>(width), &header);
  AppendBe32(static_cast<std::uint32_t>(height), &header);
  header.push_back(8);  // bits per index
  header.push_back(3);  // palette colour
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering, every row with filter 0
  header.push_back(0);  // not interlaced
  AppendChunk("IHDR", header, &png);

  std::string colors, alphas;
  for (const PaletteColor& c : palette) {
    colors.push_back(static_cast<char>(c.red));
    colors.push_back(static_cast<char>(c.green));
    colors.push_back(static_cast<char>(c.blue));
    alphas.push_back(static_cast<char>(c.alpha));
  }
  AppendChunk("PLTE", colors, &png);
  // One alpha per palette entry, in palette order; PNG wants this chunk after PLTE and before
  // IDAT.
  AppendChunk("tRNS", alphas, &png);

  std::string rows;
  std::size_t w = static_cast<std::size_t>(width);
  // The filter byte makes each row one longer than its width: a 3 by 2 image takes (3 + 1) * 2 = 8
  // bytes.
  rows.reserve((w + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // filter type: none
    rows.append(reinterpret_cast<const char*>(pixels.data()) + static_cast<std::size_t>(y) * w, w);
  }
  AppendChunk("IDAT", ZlibCompress(rows, w + 1), &png);
  AppendChunk("IEND", std::string_view(), &png);
  return png;
}

}  // namespace lmk
