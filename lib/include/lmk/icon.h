// The 22 x 22 icon (a 382-byte BMP) that LmkBuild writes beside every
// overlay, under the overlay's base name with ".bmp": a fixed one, or one
// made from the user's own BMP file.
//
//   lmk::FileSink sink;  sink.Open("pois.bmp");
//   lmk::WriteIcon(&sink);  sink.Close();
//
//   lmk::Result<lmk::BmpIcon> icon = lmk::IconFromBmp(bytesOfTheFile);
//   if (!icon.ok()) return fail("Error, icon %s: %s\n", name, icon.error().reason);
//   if (icon->reduced()) note("Note: icon %s has %d colours, reduced to 16\n", name, icon->colours);
//   sink.Write(icon->bytes.data(), icon->bytes.size());
#ifndef LMK_ICON_H_
#define LMK_ICON_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "lmk/byte_sink.h"
#include "lmk/error.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

constexpr std::size_t kIconSize = 382;
LMK_API extern const unsigned char kIconBytes[kIconSize];

LMK_API Error WriteIcon(ByteSink* sink);

// The most colours an icon holds (4 bits per pixel).
constexpr int kIconColours = 16;

// An icon made from a BMP file, in the fixed icon's form: its file and
// information headers field for field, 16 palette entries (those the image
// does not need are white), 22 rows of 4-bit pixels, the bottom row first,
// each padded to 12 bytes with zeros.
struct LMK_API BmpIcon {
  std::array<unsigned char, kIconSize> bytes{};
  int colours = 0;  // the distinct colours of the image, before any reduction
  bool reduced() const { return colours > kIconColours; }
};

// Makes the icon from the bytes of a BMP file: 22 x 22 pixels of 1, 4, 8,
// 24 bits (BI_RGB), or 16 or 32 bits (BI_RGB or BI_BITFIELDS), with rows
// bottom-up or top-down and an information header of 40 bytes or one of its
// longer forms (52, 56, 108, 124). Alpha is not read; a bit field of n bits
// gives 8 as round(value * 255 / (2^n - 1)). The palette holds the image's own colours in the
// order in which they first appear, rows from the bottom up and each from
// left to right; so the fixed icon itself comes back with the same pixels
// and its palette in that order.
//
// With more than 16 colours, median cut reduces them to 16. A colour's value
// is 0xRRGGBB; each distinct colour weighs as many as its pixels. Starting
// from one box of all colours, until there are 16 boxes:
//   - the box split is the one of at least two colours whose widest channel
//     range (largest value minus smallest, of red, green or blue) is largest;
//     of equal ones, the box holding the lowest colour value;
//   - it is split along that widest channel (of equal ranges: red, then
//     green, then blue), its colours in order of that channel and of equal
//     ones by colour value, after the first colour at which the weight so
//     far reaches half the box's weight (at most all but the last colour);
//   - each box's colour is the weighted mean of its colours, each channel
//     rounded half up; the palette holds the boxes' colours in the order in
//     which the colours they stand for first appear, as above (two boxes of
//     one mean share an entry).
//
// Anything else gives an Error (kInvalidArgument) whose reason is one short
// clause about the file, such as "is 32 x 32 pixels; an icon is 22 x 22".
[[nodiscard]] LMK_API Result<BmpIcon> IconFromBmp(std::string_view bmp);

LMK_END_NAMESPACE

#endif  // LMK_ICON_H_
