// The ICON layer creation option: the fixed icon, none, or one made from
// the user's BMP file, read through VSI.
#include <memory>
#include <string>
#include <vector>

#include "gdal/ogr_test_support.h"
#include "gtest/gtest.h"
#include "lmk/icon.h"
#include "tests/support/bmp_maker.h"

namespace lmk::ogr::test {
namespace {

using lmk::test::BmpLayout;

const std::string kFixedIcon(reinterpret_cast<const char*>(kIconBytes), kIconSize);

// Writes an overlay of one point with these layer creation options; whether
// the layer was created.
bool WriteOverlay(const std::string& path, const std::vector<std::string>& options) {
  UseDriver();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("LMK");
  std::unique_ptr<GDALDataset> dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!dataset) return false;
  std::vector<char*> list;
  for (const std::string& o : options) list.push_back(const_cast<char*>(o.c_str()));
  list.push_back(nullptr);
  OGRLayer* layer = dataset->CreateLayer("points", nullptr, wkbPoint, list.data());
  if (layer == nullptr) return false;
  OGRFieldDefn name("name", OFTString);
  EXPECT_EQ(layer->CreateField(&name), OGRERR_NONE);
  OGRFeature feature(layer->GetLayerDefn());
  feature.SetGeometryDirectly(new OGRPoint(5, 52));
  feature.SetField(0, "a");
  EXPECT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
  return true;
}

// A top-down 24-bit picture of two colours.
std::string OwnBmp() {
  return lmk::test::MakeBmp(BmpLayout().Bits(24).TopDown(true),
                            [](int x, int y) { return x < y ? 0x2040a0u : 0xffd700u; });
}

TEST(WriteIcon, TheOptionWritesTheFixedIconNoneOrTheUsersOwn) {
  MemoryFile own("own.bmp", OwnBmp());
  Result<BmpIcon> converted = IconFromBmp(OwnBmp());
  ASSERT_TRUE(converted.ok());
  const std::string ownIcon(converted->bytes.begin(), converted->bytes.end());
  ASSERT_NE(ownIcon, kFixedIcon);
  struct Case {
    std::string option;  // empty: none given
    std::string icon;    // empty: none written
  };
  const Case cases[] = {
      {"", kFixedIcon}, {"ICON=YES", kFixedIcon}, {"ICON=on", kFixedIcon},
      {"ICON=NO", ""},  {"ICON=off", ""},         {"ICON=" + own.path(), ownIcon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    MemoryFile overlay("pois.lmk"), icon("pois.bmp");
    Messages messages;
    std::vector<std::string> options;
    if (!c.option.empty()) options.push_back(c.option);
    ASSERT_TRUE(WriteOverlay(overlay.path(), options));
    EXPECT_TRUE(overlay.Exists());
    EXPECT_EQ(icon.Bytes(), c.icon);
    EXPECT_EQ(messages.Count(CE_Failure), 0) << messages.Of(CE_Failure);
    EXPECT_EQ(own.Bytes(), OwnBmp());
  }
}

TEST(WriteIcon, AnIconOfThatNameStaysAsItIs) {
  MemoryFile own("own.bmp", OwnBmp());
  MemoryFile overlay("pois.lmk"), icon("pois.bmp", "my own icon");
  ASSERT_TRUE(WriteOverlay(overlay.path(), {"ICON=" + own.path()}));
  EXPECT_TRUE(overlay.Exists());
  EXPECT_EQ(icon.Bytes(), "my own icon");
}

TEST(WriteIcon, ManyColoursAreReducedWithAWarning) {
  MemoryFile own("many.bmp", lmk::test::MakeBmp(BmpLayout().Bits(24), [](int x, int y) {
                   return static_cast<std::uint32_t>(x * 11) << 16 | static_cast<std::uint32_t>(y * 11);
                 }));
  MemoryFile overlay("pois.lmk"), icon("pois.bmp");
  Messages messages;
  ASSERT_TRUE(WriteOverlay(overlay.path(), {"ICON=" + own.path()}));
  EXPECT_EQ(messages.Of(CE_Warning), "icon " + own.path() + " has 484 colours, reduced to 16");
  Result<BmpIcon> converted = IconFromBmp(own.Bytes());
  ASSERT_TRUE(converted.ok());
  EXPECT_EQ(icon.Bytes(), std::string(converted->bytes.begin(), converted->bytes.end()));
}

TEST(WriteIcon, ABadIconFileFailsTheLayerAndNothingIsWritten) {
  MemoryFile large("large.bmp", lmk::test::MakeBmp(BmpLayout().Width(32).Height(32), [](int, int) { return 0u; }));
  MemoryFile rle("rle.bmp", [] {
    std::string b =
        lmk::test::MakeBmp(BmpLayout().Bits(8).Palette({0, 0xffffff}).ColoursUsed(2), [](int, int) { return 0u; });
    lmk::test::Put32(&b, 30, 1);
    return b;
  }());
  MemoryFile huge("huge.bmp", std::string((1 << 20) + 1, 'B'));
  MemoryFile missing("missing.bmp");
  lmk::test::TempDir directory;
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {large.path(), "is 32 x 32 pixels; an icon is 22 x 22"},
      {rle.path(), "uses RLE compression, which is not read"},
      {missing.path(), "does not exist"},
      {huge.path(), "is larger than 1 MiB, far more than a 22 x 22 BMP"},
      {directory.path(), "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    MemoryFile overlay("pois.lmk"), icon("pois.bmp");
    Messages messages;
    EXPECT_FALSE(WriteOverlay(overlay.path(), {"ICON=" + c.path}));
    EXPECT_EQ(messages.Of(CE_Failure), "icon " + c.path + ": " + c.reason);
    EXPECT_FALSE(overlay.Exists());
    EXPECT_FALSE(icon.Exists());
  }
}

}  // namespace
}  // namespace lmk::ogr::test
