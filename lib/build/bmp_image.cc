/*
 * Decodes a 22 x 22 BMP held in memory into 0xRRGGBB colours. ReadIconPixels goes through the
 * headers from front to back, settles on masks or a palette, and only then walks the pixels. The
 * byte readers do no bounds checks, so each read depends on a size check made before it, and a new
 * field must be read after the check that covers it. The first failed check ends the work with an
 * Error.
 */
#include "lib/build/bmp_image.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

LMK_BEGIN_NAMESPACE

namespace {

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kJpeg = 4, kPng = 5;

// The reason has no subject, so that a caller can put one before it. Offset names the field at
// fault; truncation errors leave it 0.
Error Refuse(std::string reason, std::int64_t offset = 0) {
  return Error{ErrorKind::kInvalidArgument, offset, std::move(reason)};
}

// Little-endian. Going through unsigned char keeps a byte of 0x80 or more from being
// sign-extended. The caller makes sure that at + 1 lies inside b.
std::uint32_t U16(std::string_view b, std::uint64_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

std::uint32_t U32(std::string_view b, std::uint64_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// A colour stored blue, green, red (palette entries and 24-bit pixels).
std::uint32_t Bgr(std::string_view b, std::uint64_t at) {
  // Bytes 10 20 30 (hex) give 0x302010. The fourth byte of a palette entry is not looked at.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 | U16(b, at);
}

// One channel of a bit-field pixel as 8 bits, the field's largest value
// giving 255.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  // The mask must not be 0: the shift would be 32 and the division below by zero.
  int shift = std::countr_zero(mask);
  std::uint64_t most = mask >> shift;
  std::uint64_t value = (pixel & mask) >> shift;
  // Adding half the divisor rounds to nearest: 16 in a 5-bit field gives (4080 + 15) / 31 = 132. A
  // 32-bit field times 255 needs the 64 bits.
  return static_cast<std::uint32_t>((value * 255 + most / 2) / most);
}

// A mask is one run of set bits within the pixel's bits.
bool MaskIsSound(std::uint32_t mask, int bits) {
  if (mask == 0) return false;
  // Testing bits first avoids a shift by 32, which is undefined.
  if (bits < 32 && (mask >> bits) != 0) return false;
  std::uint32_t run = mask >> std::countr_zero(mask);
  // A run of ones plus one shares no bit with it: 0x1f & 0x20 is 0, but 5 & 6 is 4. For a full
  // 32-bit mask the sum wraps to 0 and passes.
  return (run & (run + 1)) == 0;
}

}  // namespace

Result<IconPixels> ReadIconPixels(std::string_view bmp) {
  const std::uint64_t size = bmp.size();
  if (size < 2 || bmp[0] != 'B' || bmp[1] != 'M') return Refuse("is no BMP file");
  // These 18 bytes cover the pixel offset at 10 and the header size at 14.
  if (size < kFileHeaderSize + 4) return Refuse("ends inside its file header");
  // The file size at offset 2 is not read: writers leave it 0 or wrong, and
  // every part of the file is checked against the bytes there are instead.
  const std::uint64_t pixelOffset = U32(bmp, 10);
  // BITMAPINFOHEADER and its later, longer forms (V2, V3, V4, V5).
  const std::uint64_t headerSize = U32(bmp, 14);
  if (headerSize == 12) return Refuse("has an OS/2 header, which is not read", 14);
  if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124) {
    return Refuse("has an information header of " + std::to_string(headerSize) + " bytes, which is not read", 14);
  }
  // With at least 40 header bytes present, every fixed field up to byte 54 can be read from here
  // on.
  if (size < kFileHeaderSize + headerSize) return Refuse("ends inside its information header");

  const auto width = static_cast<std::int32_t>(U32(bmp, 18));
  const auto height = static_cast<std::int32_t>(U32(bmp, 22));
  const bool topDown = height < 0;
  // As 64 bits: the height's magnitude may be 2^31.
  const std::int64_t rows = topDown ? -static_cast<std::int64_t>(height) : height;
  if (width != kIconSide || rows != kIconSide) {
    return Refuse("is " + std::to_string(width) + " x " + std::to_string(rows) + " pixels; an icon is 22 x 22", 18);
  }
  if (U16(bmp, 26) != 1) return Refuse("has " + std::to_string(U16(bmp, 26)) + " colour planes, not 1", 26);
  const int bits = static_cast<int>(U16(bmp, 28));
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return Refuse("has " + std::to_string(bits) + " bits per pixel; an icon is read from 1, 4, 8, 16, 24 or 32", 28);
  }
  const std::uint32_t compression = U32(bmp, 30);
  if (compression == kRle8 || compression == kRle4) return Refuse("uses RLE compression, which is not read", 30);
  if (compression == kJpeg) return Refuse("holds a JPEG image, which is not read", 30);
  if (compression == kPng) return Refuse("holds a PNG image, which is not read", 30);
  if (compression != kRgb && compression != kBitfields) {
    return Refuse("uses compression " + std::to_string(compression) + ", which is not read", 30);
  }
  if (compression == kBitfields && bits != 16 && bits != 32) {
    return Refuse("uses bit fields with " + std::to_string(bits) + " bits per pixel; they are for 16 or 32", 30);
  }

  // What lies between the headers and the pixels: the three masks after a
  // 40-byte header, or the palette.
  std::uint64_t tableEnd = kFileHeaderSize + headerSize;
  std::uint32_t masks[3] = {0, 0, 0};
  if (compression == kBitfields) {
    // The masks start at byte 54 either way. Longer headers contain them, so only the 40-byte form
    // moves the table's end.
    std::uint64_t at = kFileHeaderSize + 40;
    if (headerSize == 40) tableEnd += 12;
    if (size < at + 12) return Refuse("ends inside its bit fields");
    for (int i = 0; i < 3; ++i) masks[i] = U32(bmp, at + 4 * static_cast<std::uint64_t>(i));
    if (!MaskIsSound(masks[0], bits) || !MaskIsSound(masks[1], bits) || !MaskIsSound(masks[2], bits) ||
        (masks[0] & masks[1]) != 0 || (masks[0] & masks[2]) != 0 || (masks[1] & masks[2]) != 0) {
      return Refuse("has bit fields that are no three separate runs of bits", static_cast<std::int64_t>(at));
    }
  } else if (bits == 16) {
    masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f;
  } else if (bits == 32) {
    masks[0] = 0xff0000, masks[1] = 0x00ff00, masks[2] = 0x0000ff;
  }
  std::uint64_t paletteSize = 0;
  const std::uint64_t paletteStart = tableEnd;
  if (bits <= 8) {
    const std::uint64_t most = std::uint64_t{1} << bits;
    // A count of 0 stands for the full palette, 2 to the power of bits.
    paletteSize = U32(bmp, 46);
    if (paletteSize == 0) paletteSize = most;
    if (paletteSize > most) {
      return Refuse(
          "gives " + std::to_string(paletteSize) + " palette colours for " + std::to_string(bits) + " bits per pixel",
          46);
    }
    tableEnd += 4 * paletteSize;
  }
  if (size < tableEnd) return Refuse("ends inside its palette");
  if (pixelOffset < tableEnd) {
    return Refuse("has its pixels at byte " + std::to_string(pixelOffset) + ", inside its headers or palette", 10);
  }
  // Rows are padded to whole 4-byte units: at 24 bits, 66 bytes of pixels take 68.
  const std::uint64_t stride = (static_cast<std::uint64_t>(kIconSide) * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
  const std::uint64_t pixelEnd = pixelOffset + stride * kIconSide;  // pixelOffset < 2^32: no overflow
  // This one check covers every pixel read in the loops below.
  if (size < pixelEnd) {
    return Refuse("ends at byte " + std::to_string(size) + ", before its pixels do at byte " +
                  std::to_string(pixelEnd));
  }

  IconPixels pixels;
  for (int row = 0; row < kIconSide; ++row) {
    const std::uint64_t rowStart = pixelOffset + stride * static_cast<std::uint64_t>(row);
    // Rows are visited in file order; in a top-down file row 0 is the top one and goes to 21.
    const int rowFromBottom = topDown ? kIconSide - 1 - row : row;
    for (int x = 0; x < kIconSide; ++x) {
      const auto ux = static_cast<std::uint64_t>(x);
      std::uint32_t colour = 0;
      if (bits <= 8) {
        // At 4 bits, x = 3 starts at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, so its low half.
        const std::uint64_t bit = ux * static_cast<std::uint64_t>(bits);
        const auto byte = static_cast<unsigned char>(bmp[rowStart + bit / 8]);
        // The leftmost pixel is in the byte's highest bits.
        const std::uint32_t index = (byte >> (8 - bits - static_cast<int>(bit % 8))) & ((1u << bits) - 1);
        // A palette may be shorter than the index range; a larger index would read past it,
        // perhaps past the file.
        if (index >= paletteSize) {
          return Refuse("has a pixel of palette index " + std::to_string(index) + ", beyond its palette of " +
                            std::to_string(paletteSize),
                        static_cast<std::int64_t>(rowStart + bit / 8));
        }
        colour = Bgr(bmp, paletteStart + 4 * static_cast<std::uint64_t>(index));
      } else if (bits == 24) {
        colour = Bgr(bmp, rowStart + 3 * ux);
      } else {
        const std::uint32_t value = bits == 16 ? U16(bmp, rowStart + 2 * ux) : U32(bmp, rowStart + 4 * ux);
        colour = Channel(value, masks[0]) << 16 | Channel(value, masks[1]) << 8 | Channel(value, masks[2]);
      }
      pixels.at(x, rowFromBottom) = colour;
    }
  }
  return pixels;
}

LMK_END_NAMESPACE
