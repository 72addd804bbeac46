// The icon made from a user's BMP: every depth and row order against an
// icon built by hand, the reduction of many colours, and each refusal.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lmk/icon.h"
#include "tests/support/bmp_maker.h"

namespace lmk {
namespace {

using test::BmpLayout;
using test::MakeBmp;

std::string Bytes(const BmpIcon& icon) { return std::string(icon.bytes.begin(), icon.bytes.end()); }

// The length is given because the bytes contain zeros, at which a string made from the pointer
// alone would end.
const std::string kBuiltIn(reinterpret_cast<const char*>(kIconBytes), kIconSize);

// The icon as it must come out: the fixed icon's headers, `palette` padded
// with white, and each pixel's index, rows from the bottom.
std::string ExpectedIcon(const std::vector<std::uint32_t>& palette, const std::function<int(int, int)>& index) {
  // 54 bytes are the 14 of the file header and the 40 of the information header; the palette
  // starts right behind them.
  std::string icon = kBuiltIn.substr(0, 54);
  for (std::size_t i = 0; i < 16; ++i) {
    std::uint32_t rgb = i < palette.size() ? palette[i] : 0xffffff;
    // Blue comes first, as in the file. The red byte needs no mask, since the colours here stay
    // below 0x1000000.
    icon += {static_cast<char>(rgb & 0xff), static_cast<char>(rgb >> 8 & 0xff), static_cast<char>(rgb >> 16), '\0'};
  }
  for (int y = 0; y < 22; ++y) {
    // Two pixels share a byte, the left one in the high half, so a row is 11 bytes and the zero
    // below makes it 12.
    for (int x = 0; x < 22; x += 2) icon += static_cast<char>(index(x, y) << 4 | index(x + 1, y));
    icon += '\0';
  }
  return icon;
}

// Masks stand in the order red, green, blue. This one leaves the top bit of the 16 unused.
constexpr std::array<std::uint32_t, 3> k555{0x7c00, 0x03e0, 0x001f};
constexpr std::array<std::uint32_t, 3> k565{0xf800, 0x07e0, 0x001f};
constexpr std::array<std::uint32_t, 3> kBgrx{0x00ff0000, 0x0000ff00, 0x000000ff};
constexpr std::array<std::uint32_t, 3> kXbgr{0xff000000, 0x00ff0000, 0x0000ff00};  // a layout other than the default

struct DepthCase {
  const char* name;
  BmpLayout layout;
  std::vector<std::uint32_t> colours;  // the picture's colours; 16 and 32 bits: channels of 0 or 255
};

// The picture: stripes five pixels wide that move one colour on in each row
// up. The bottom row shows the colours in the order `kOrder` gives, the top
// row in another, so a palette in the order of the top row betrays rows read
// the wrong way.
constexpr int kOrder[5] = {3, 1, 4, 0, 2};
// With y counted from the bottom, row 0 runs through the slots 0 to n - 1 from left to right, so a
// slot's number is also the palette index its colour must get. Row 21 starts with slot 1 for both
// 2 and 5 colours, which is how a wrong row order shows.
int Slot(int x, int y, int n) { return (x / 5 + y) % n; }
// Turns a slot into the number of its colour in the case's list. Slot 0 is colour 3 of five, or
// colour 1 of two, so a palette merely copied in list order fails the comparison.
int OrderOf(int slot, int n) { return n == 5 ? kOrder[slot] : (slot + 1) % n; }

TEST(IconFromBmp, EveryDepthAndRowOrderGivesTheIconOfItsColours) {
  const std::vector<std::uint32_t> rich{0x123456, 0xfedcba, 0x00ff7f, 0x808080, 0x010203};
  // Channels of 0 and 255 come through 5 or 6 bits unchanged, so the 16-bit cases can expect
  // exactly these colours; a value such as 0x34 could not be stored in 5 bits.
  const std::vector<std::uint32_t> pure{0xff0000, 0x00ff00, 0x0000ff, 0xffffff, 0x000000};
  std::vector<DepthCase> cases;
  for (bool topDown : {false, true}) {
    cases.push_back({"1 bit", BmpLayout().Bits(1).TopDown(topDown), {0xabcdef, 0x102030}});
    // Nine entries instead of the full 16, so the pixels start sooner after the headers and the
    // reader has to go by the count in the header.
    cases.push_back({"4 bits", BmpLayout().Bits(4).TopDown(topDown).ColoursUsed(9), rich});
    cases.push_back({"8 bits", BmpLayout().Bits(8).TopDown(topDown), rich});
    cases.push_back({"16 bits 5-5-5", BmpLayout().Bits(16).TopDown(topDown).Masks(k555), pure});
    cases.push_back({"16 bits 5-6-5", BmpLayout().Bits(16).Compression(3).TopDown(topDown).Masks(k565), pure});
    cases.push_back({"24 bits", BmpLayout().Bits(24).TopDown(topDown), rich});
    cases.push_back({"32 bits", BmpLayout().Bits(32).TopDown(topDown).Masks(kBgrx), rich});
    cases.push_back({"32 bits fields", BmpLayout().Bits(32).Compression(3).TopDown(topDown).Masks(kXbgr), rich});
    cases.push_back({"32 bits fields, 124-byte header",
                     BmpLayout().Bits(32).Compression(3).TopDown(topDown).HeaderSize(124).Masks(kXbgr), rich});
  }
  for (DepthCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.layout.topDown ? ", top-down" : ", bottom-up"));
    const int n = static_cast<int>(c.colours.size());
    const int bits = c.layout.bits;
    // Indexed files hold the colours in reverse, after entries of a colour
    // no pixel uses.
    const std::uint32_t first = bits == 1 ? 0 : bits == 4 ? 2 : 250;
    if (bits <= 8) {
      c.layout.palette.assign(bits == 1 ? 2 : bits == 4 ? 9 : 256, 0x777777);
      // With 4 bits and five colours, colour 0 lands on entry 2 + 5 - 1 - 0 = 6 and colour 4 on
      // entry 2. The file's indices thus differ from those of the finished icon, and passing them
      // through unchanged would fail.
      for (int j = 0; j < n; ++j)
        c.layout.palette[first + static_cast<std::uint32_t>(n - 1 - j)] = c.colours[static_cast<std::size_t>(j)];
    }
    auto colourOf = [&](int x, int y) { return OrderOf(Slot(x, y, n), n); };
    const std::string bmp = MakeBmp(c.layout, [&](int x, int y) -> std::uint32_t {
      const int j = colourOf(x, y);
      const std::uint32_t rgb = c.colours[static_cast<std::size_t>(j)];
      // The same sum as in the palette above; the two must stay in step, or pixels would show the
      // filler colour 0x777777.
      if (bits <= 8) return first + static_cast<std::uint32_t>(n - 1 - j);
      if (bits == 16) return test::PackPure(rgb, c.layout.masks);
      // These masks put red in the top byte and leave the lowest one unused: 0x123456 is stored as
      // 0x12345600.
      if (bits == 32 && c.layout.compression == 3) return rgb << 8;  // kXbgr
      return rgb;
    });
    std::vector<std::uint32_t> palette;
    // Entry s is the colour of slot s, since the bottom row meets the slots in rising order.
    for (int s = 0; s < n; ++s) palette.push_back(c.colours[static_cast<std::size_t>(OrderOf(s, n))]);

    Result<BmpIcon> icon = IconFromBmp(bmp);
    ASSERT_TRUE(icon.ok()) << icon.error().reason;
    EXPECT_EQ(Bytes(*icon), ExpectedIcon(palette, [&](int x, int y) { return Slot(x, y, n); }));
    EXPECT_EQ(icon->colours, n);
    EXPECT_FALSE(icon->reduced());
    // An icon already has its palette in order of first appearance, so running it through once
    // more must change no byte. This also shows that the result is itself a BMP the reader takes.
    Result<BmpIcon> again = IconFromBmp(Bytes(*icon));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(Bytes(*again), Bytes(*icon));
  }
}

// The colour of each pixel of an icon, rows from the bottom up.
std::vector<std::uint32_t> PixelColours(const std::string& icon) {
  std::vector<std::uint32_t> colours;
  for (int row = 0; row < 22; ++row) {
    for (int x = 0; x < 22; ++x) {
      // Pixels start at 54 + 64 = 118, behind 16 palette entries of four bytes. Pixel 5 of row 1
      // is in byte 118 + 12 + 2 = 132, in its low half because 5 is odd.
      const unsigned char byte = static_cast<unsigned char>(icon[54 + 64 + row * 12 + x / 2]);
      const int index = x % 2 == 0 ? byte >> 4 : byte & 15;
      // Read as unsigned: a plain char of 0x80 or more could be negative and would spoil the
      // colour when widened.
      const auto* entry = reinterpret_cast<const unsigned char*>(icon.data() + 54 + 4 * index);
      colours.push_back(std::uint32_t{entry[2]} << 16 | std::uint32_t{entry[1]} << 8 | entry[0]);
    }
  }
  return colours;
}

TEST(IconFromBmp, TheFixedIconKeepsItsPixelsAndSixteenColoursStayUnreduced) {
  Result<BmpIcon> icon = IconFromBmp(kBuiltIn);
  ASSERT_TRUE(icon.ok()) << icon.error().reason;
  // Colours are compared, not bytes, because the palette is renumbered by first appearance and the
  // indices may change with it while the picture stays the same.
  EXPECT_EQ(PixelColours(Bytes(*icon)), PixelColours(kBuiltIn));
  EXPECT_EQ(Bytes(*icon).substr(0, 54), kBuiltIn.substr(0, 54));
  EXPECT_EQ(icon->colours, 4);
  // Its palette begins with the colour of the bottom left pixel.
  EXPECT_EQ(PixelColours(Bytes(*icon))[0], [&] {
    // Bytes 54 to 56 are blue, green and red of entry 0, put together here as 0xRRGGBB.
    const std::string& b = Bytes(*icon);
    return std::uint32_t{static_cast<unsigned char>(b[56])} << 16 | std::uint32_t{static_cast<unsigned char>(b[55])} << 8 |
           static_cast<unsigned char>(b[54]);
  }());
  Result<BmpIcon> again = IconFromBmp(Bytes(*icon));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(Bytes(*again), Bytes(*icon));

  // Exactly 16 colours need no reduction: each keeps its own entry.
  auto grey = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 16) * 0x111111; };
  // The bottom row alone is 22 pixels wide and so shows all 16 greys in rising order, which makes
  // (x + y) % 16 both the grey's number and its palette index.
  Result<BmpIcon> sixteen = IconFromBmp(MakeBmp(BmpLayout().Bits(24), grey));
  ASSERT_TRUE(sixteen.ok());
  EXPECT_FALSE(sixteen->reduced());
  std::vector<std::uint32_t> greys;
  // The last of these is 0xffffff, the colour that also fills unused entries; here it is a real
  // entry that pixels point to.
  for (std::uint32_t i = 0; i < 16; ++i) greys.push_back(i * 0x111111);
  EXPECT_EQ(Bytes(*sixteen), ExpectedIcon(greys, [](int x, int y) { return (x + y) % 16; }));
}

// A channel value v with largest value m must become v * 255 / m, rounded to nearest. For 5 bits,
// 16 gives 131.6 and so 132, or 0x84; shifting alone would give 0x80, and cutting the fraction
// 0x83. For 6 bits, 32 gives 129.5 and so 0x82, and for 10 bits, 512 gives 127.6 and so 0x80.
TEST(IconFromBmp, BitFieldsOfFewerBitsScaleTheirLargestValueTo255) {
  struct Case {
    BmpLayout layout;
    // The pixel as stored in the file, its channels still packed by the masks.
    std::uint32_t raw;
    std::uint32_t rgb;
  };
  const Case cases[] = {
      {BmpLayout().Bits(16).Masks(k555), 16u << 10 | 16u << 5 | 16u, 0x848484},
      {BmpLayout().Bits(16).Compression(3).Masks(k565), 16u << 11 | 32u << 5 | 1u, 0x848208},
      // Channels of 10 bits (a 2-10-10-10 layout) scale down alike.
      {BmpLayout().Bits(32).Compression(3).Masks(std::array<std::uint32_t, 3>{0x3ff00000, 0x000ffc00, 0x000003ff}),
       1023u << 20 | 512u << 10, 0xff8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    // All pixels hold the one raw value, so the palette has a single colour and each index is 0.
    Result<BmpIcon> icon = IconFromBmp(MakeBmp(c.layout, [&](int, int) { return c.raw; }));
    ASSERT_TRUE(icon.ok()) << icon.error().reason;
    EXPECT_EQ(Bytes(*icon), ExpectedIcon({c.rgb}, [](int, int) { return 0; }));
  }
}

TEST(IconFromBmp, MoreThanSixteenColoursAreReducedByMedianCut) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> colours;
    int period;  // pixel p (rows from the bottom) has colour p % period % colours
    // Worked out from the rule in lmk/icon.h apart from this code.
    std::vector<std::uint32_t> palette;
    // Colours that share a number were merged into one box: in the first case colours 3, 9 and 19
    // all have entry 3, which holds their mean.
    std::vector<int> entry;  // each colour's palette entry
  };
  std::vector<std::uint32_t> scattered, paired;
  for (std::uint32_t k = 0; k < 20; ++k) {
    // The factors 53, 97 and 29 are odd, so no two of the 20 colours have the same value in a
    // channel and sorting by a channel never meets a tie. Colour 0 is 0x070b03.
    scattered.push_back(((k * 53 + 7) % 256) << 16 | ((k * 97 + 11) % 256) << 8 | ((k * 29 + 3) % 256));
  }
  // Pairs of one red: where a cut falls inside a run of equal values, the
  // colour value orders them.
  for (std::uint32_t k = 0; k < 18; ++k) paired.push_back((8 * (k / 2)) << 16 | (k % 2) * 0x40 << 8 | (k * 5));
  const Case cases[] = {
      // The first three colours twice as common as the others; three boxes
      // keep more than one colour (0xa62e5a, 0xe47408, 0xf63e2a; 0x10f094,
      // 0x22bab6; 0xaf13eb, 0xed5999).
      {"scattered",
       scattered,
       23,
       {0x070b03, 0x3c6c20, 0x71cd3d, 0xd54b2f, 0xdb8f77, 0x19d5a5, 0x4551b1, 0x7ab2ce, 0xce36c2, 0x19d525, 0x4e3642,
        0x83975f, 0xb8f87c, 0x571bd3, 0x8c7cf0, 0xc1dd0d},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 3, 9, 10, 11, 12, 8, 5, 13, 14, 15, 3}},
      // Boxes 0x284037 + 0x304041 and 0x38404b + 0x404055.
      {"paired",
       paired,
       18,
       {0x000000, 0x004005, 0x08000a, 0x08400f, 0x100014, 0x104019, 0x18001e, 0x184023, 0x200028, 0x20402d, 0x280032,
        0x2c403c, 0x30003c, 0x380046, 0x3c4050, 0x400050},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 11, 13, 14, 15, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.colours.size();
    // Pixel p = y * 22 + x counts from the bottom left. In the first case pixel 22, the first of
    // row 1, has colour 22 % 23 % 20 = 2; the outer remainder sends positions 20 to 22 back to
    // colours 0 to 2, which gives these their greater weight.
    auto colourOf = [&](int x, int y) { return static_cast<std::size_t>((y * 22 + x) % c.period) % n; };
    Result<BmpIcon> icon =
        IconFromBmp(MakeBmp(BmpLayout().Bits(24), [&](int x, int y) { return c.colours[colourOf(x, y)]; }));
    ASSERT_TRUE(icon.ok()) << icon.error().reason;
    // The count is that of the source, 20 or 18, not the 16 left in the palette.
    EXPECT_EQ(icon->colours, static_cast<int>(n));
    EXPECT_TRUE(icon->reduced());
    EXPECT_EQ(Bytes(*icon), ExpectedIcon(c.palette, [&](int x, int y) { return c.entry[colourOf(x, y)]; }));
    // The result has just 16 colours, so a second run must neither average them again nor reorder
    // them.
    Result<BmpIcon> again = IconFromBmp(Bytes(*icon));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(Bytes(*again), Bytes(*icon));
  }
}

TEST(IconFromBmp, RefusesWhatIsNoIconWithOneClause) {
  // The valid file that most cases damage in one place. Its palette ends at 14 + 40 + 4 * 4 = 70,
  // and 22 rows of 24 bytes bring it to 598 bytes, the sizes some of the reasons below name.
  const std::string good8 = MakeBmp(BmpLayout().Bits(8).Palette(std::vector<std::uint32_t>(4, 0x336699)).ColoursUsed(4),
                                    [](int x, int) { return static_cast<std::uint32_t>(x % 4); });
  // Takes the file by value, so each case changes a copy of its own. The offsets used are 10 for
  // the start of the pixels, 14 for the size of the information header, 18 and 22 for width and
  // height, 30 for the compression and 46 for the number of palette colours.
  auto with = [](std::string b, std::size_t at, std::uint32_t v) {
    test::Put32(&b, at, v);
    return b;
  };
  // Planes at 26 and bits per pixel at 28 are two bytes each; a four-byte write at 26 would
  // overwrite the bits per pixel too.
  auto as16 = [](std::string b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>(v >> 8);
    return b;
  };
  struct Case {
    std::string bmp;
    std::string reason;
  };
  // Its three masks take the bytes 54 to 65. Cut at 60 it ends among them, and a pixel start of 54
  // points into them.
  const std::string fields565 =
      MakeBmp(BmpLayout().Bits(16).Compression(3).Masks(k565), [](int, int) { return 0u; });
  // Some values sit on the edge of a number type. A start of 0xffffffff plus 528 bytes of pixels
  // is 4294967823, more than 32 bits hold; 0xffffffea is a width of -22; a height of 0x80000000
  // has no positive counterpart in 32 signed bits. Of the masks, 0x0fe0 overlaps 0xf800, 0x10000
  // lies beyond 16 bits, 0 is empty and 0xf0f000 has a gap. The last case sets only the top right
  // pixel to index 1, so the check has to reach that corner.
  const Case cases[] = {
      {"", "is no BMP file"},
      {fields565.substr(0, 60), "ends inside its bit fields"},
      {with(fields565, 10, 54), "has its pixels at byte 54, inside its headers or palette"},
      {"GIF89a" + good8.substr(6), "is no BMP file"},
      {good8.substr(0, 10), "ends inside its file header"},
      {good8.substr(0, 40), "ends inside its information header"},
      {good8.substr(0, 60), "ends inside its palette"},
      {good8.substr(0, good8.size() - 1), "ends at byte 597, before its pixels do at byte 598"},
      {MakeBmp(BmpLayout().Width(32).Height(32), [](int, int) { return 0u; }), "is 32 x 32 pixels; an icon is 22 x 22"},
      {MakeBmp(BmpLayout().Bits(24).TopDown(true).Height(16), [](int, int) { return 0u; }),
       "is 22 x 16 pixels; an icon is 22 x 22"},
      {with(good8, 18, 0), "is 0 x 22 pixels; an icon is 22 x 22"},
      {with(good8, 22, 0), "is 22 x 0 pixels; an icon is 22 x 22"},
      {with(good8, 18, 0xffffffea), "is -22 x 22 pixels; an icon is 22 x 22"},
      {with(good8, 22, 0x7fffffff), "is 22 x 2147483647 pixels; an icon is 22 x 22"},
      {with(good8, 22, 0x80000000), "is 22 x 2147483648 pixels; an icon is 22 x 22"},
      {with(good8, 30, 1), "uses RLE compression, which is not read"},
      {with(MakeBmp(BmpLayout().Bits(4).Palette(std::vector<std::uint32_t>{0, 0}).ColoursUsed(2),
                    [](int, int) { return 0u; }),
            30, 2),
       "uses RLE compression, which is not read"},
      {with(good8, 30, 4), "holds a JPEG image, which is not read"},
      {with(good8, 30, 5), "holds a PNG image, which is not read"},
      {with(good8, 30, 9), "uses compression 9, which is not read"},
      {MakeBmp(BmpLayout().Bits(24).Compression(3).Masks(kBgrx), [](int, int) { return 0u; }),
       "uses bit fields with 24 bits per pixel; they are for 16 or 32"},
      {with(good8, 30, 3), "uses bit fields with 8 bits per pixel; they are for 16 or 32"},
      {MakeBmp(BmpLayout().Bits(16).Compression(3).Masks(std::array<std::uint32_t, 3>{0xf800, 0x0fe0, 0x001f}),
               [](int, int) { return 0u; }),
       "has bit fields that are no three separate runs of bits"},
      {MakeBmp(BmpLayout().Bits(16).Compression(3).Masks(std::array<std::uint32_t, 3>{0x10000, 0x07e0, 0x001f}),
               [](int, int) { return 0u; }),
       "has bit fields that are no three separate runs of bits"},
      {MakeBmp(BmpLayout().Bits(32).Compression(3).Masks(std::array<std::uint32_t, 3>{0xff0000, 0, 0xff}),
               [](int, int) { return 0u; }),
       "has bit fields that are no three separate runs of bits"},
      {MakeBmp(BmpLayout().Bits(32).Compression(3).Masks(std::array<std::uint32_t, 3>{0xf0f000, 0xff00, 0xff}),
               [](int, int) { return 0u; }),
       "has bit fields that are no three separate runs of bits"},
      {as16(good8, 28, 2), "has 2 bits per pixel; an icon is read from 1, 4, 8, 16, 24 or 32"},
      {as16(good8, 26, 3), "has 3 colour planes, not 1"},
      {with(good8, 14, 12), "has an OS/2 header, which is not read"},
      {with(good8, 14, 64), "has an information header of 64 bytes, which is not read"},
      {with(good8, 14, 0xfffffff0), "has an information header of 4294967280 bytes, which is not read"},
      {with(good8, 46, 257), "gives 257 palette colours for 8 bits per pixel"},
      {with(good8, 46, 0xffffffff), "gives 4294967295 palette colours for 8 bits per pixel"},
      {with(good8, 10, 54), "has its pixels at byte 54, inside its headers or palette"},
      {with(good8, 10, 0xffffffff), "ends at byte 598, before its pixels do at byte 4294967823"},
      {with(good8, 46, 3), "has a pixel of palette index 3, beyond its palette of 3"},
      {MakeBmp(BmpLayout().Bits(1).Palette(std::vector<std::uint32_t>{0}).ColoursUsed(1),
               [](int x, int y) { return x == 21 && y == 21 ? 1u : 0u; }),
       "has a pixel of palette index 1, beyond its palette of 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Result<BmpIcon> icon = IconFromBmp(c.bmp);
    ASSERT_FALSE(icon.ok());
    EXPECT_EQ(icon.error().kind, ErrorKind::kInvalidArgument);
    // The whole text is compared, so any change to the wording or to a number in it has to be made
    // here too.
    EXPECT_EQ(icon.error().reason, c.reason);
  }
}

}  // namespace
}  // namespace lmk
