// Which files the driver takes: overlays by their extension, LMK overlays of
// any other name by their first record heads, and nothing of other formats.
#include "gdal/overlay_identify.h"

#include <memory>
#include <string>
#include <vector>

#include "gdal/ogr_test_support.h"
#include "gtest/gtest.h"
#include "tests/support/test_support.h"

namespace lmk::ogr::test {
namespace {

using lmk::test::Le32;

// The size field counts the whole record: 1 byte of type, 4 of size and 16 of box make 21, plus
// the records inside. Areas can therefore be nested by passing one as `inside`. The box is written
// east, north, west, south, the order BoxFits reads.
std::string Area(std::int32_t east, std::int32_t north, std::int32_t west, std::int32_t south,
                 const std::string& inside) {
  return std::string(1, '\x01') + Le32(21 + static_cast<std::int32_t>(inside.size())) + Le32(east) + Le32(north) +
         Le32(west) + Le32(south) + inside;
}

// The fixed 14 bytes are 5 of head, 8 of coordinates and the zero byte that ends the name, so
// "Dom" gives a record of 17 bytes.
std::string Point(std::int32_t x, std::int32_t y, const std::string& name) {
  return std::string(1, '\x02') + Le32(14 + static_cast<std::int32_t>(name.size())) + Le32(x) + Le32(y) + name +
         std::string(1, '\0');
}

// Unlike Point, this adds no zero byte: the caller passes the strings with their terminators,
// which lets a case leave one out. Hence 13 fixed bytes rather than 14.
std::string Extended(std::int32_t x, std::int32_t y, const std::string& strings) {
  return std::string(1, '\x03') + Le32(13 + static_cast<std::int32_t>(strings.size())) + Le32(x) + Le32(y) +
         strings;
}

// `size` is the whole record and must be at least 5, since the type and the size field are written
// over the first five bytes of the filler.
std::string Deleted(std::int32_t size) {
  std::string record(static_cast<std::size_t>(size), 'x');
  record[0] = '\0';
  record.replace(1, 4, Le32(size));
  return record;
}

// A root as LmkBuild writes one: two points in one area.
const std::string kRoot =
    Area(511100, 5209000, 510000, 5208000, Point(510500, 5208500, "Dom") + Point(510600, 5208600, "Tower"));
// An area head of 21 bytes and points of 17 and 19 make 57. It must stay below kRoot, as constants
// of one source file are initialised in the order they stand.
const std::int64_t kRootSize = static_cast<std::int64_t>(kRoot.size());

// `held` limits how many bytes the test sees, while `size` is passed on as the file's length. The
// two are separate so that a case can describe a file longer than its head, or one of unknown
// length.
bool Fits(const std::string& bytes, std::int64_t size, HeadRule rule, std::size_t held = 1024) {
  std::size_t n = std::min(held, bytes.size());
  return LmkHeadFits(reinterpret_cast<const unsigned char*>(bytes.data()), n, size, rule);
}

// Each case is judged by both rules. kSingleRoot only adds conditions to kRecords, so no case can
// expect false for records and true for singleRoot.
TEST(LmkHeadFits, TellsOverlayHeadsFromOtherBytes) {
  const std::int64_t kUnknown = -1;
  struct Case {
    const char* what;
    std::string bytes;
    std::int64_t size;  // kUnknown, or the file's length if not the bytes'
    bool records, singleRoot;
  };
  // Several cases break just one rule. The shapefile head reads as type 0 with the size bytes 00
  // 27 0a 00, which is 0x000a2700 in little-endian order; as the file is given that same length,
  // the size fits and only the ban on a deleted first record refuses it. The root past the file
  // claims 57 bytes where the file is said to have 56.
  const std::vector<Case> cases = {
      {"LmkBuild's shape", kRoot, 0, true, true},
      {"extended points", Area(20, 20, -20, -20, Extended(0, 0, std::string("a\0b\0c\0", 6))), 0, true, true},
      {"areas nested", Area(20, 20, -20, -20, Area(0, 20, -20, -20, Point(-1, 1, "a")) + Area(20, 20, 0, -20, Point(1, 1, "b"))), 0, true, true},
      {"the box at the edges of the globe", Area(18000001, 9000001, -18000000, -9000000, Point(0, 0, "")), 0, true, true},
      {"the root's length unknown", kRoot, kUnknown, true, false},
      {"two roots", kRoot + kRoot, 0, true, false},
      {"a point first", Point(1, 2, "a") + Point(3, 4, "b"), 0, true, false},
      {"a deleted record after a point", Point(1, 2, "a") + Deleted(9), 0, true, false},
      {"an empty root", Area(20, 20, -20, -20, ""), 0, true, false},
      {"the root shorter than the file", kRoot + Deleted(5), kRootSize + 5, true, false},
      {"a file longer than its head", kRoot.substr(0, 30), kRootSize, true, true},
      {"cut inside the root", kRoot.substr(0, kRoot.size() - 1), 0, false, false},
      {"cut inside a record head", kRoot + std::string("\x02\x0e", 2), 0, false, false},
      {"a deleted record first", Deleted(40) + kRoot, 0, false, false},
      {"a shapefile's head, its length the deleted size", std::string("\x00\x00\x27\x0a\x00", 5) + std::string(95, 'x'), 0x000a2700, false, false},
      {"type 4", std::string("\x04\x05\0\0\0", 5), 0, false, false},
      {"a point beyond its area", Area(20, 20, -20, -20, Point(1, 1, "a")).substr(0, 1) + Le32(22) + Area(20, 20, -20, -20, Point(1, 1, "a")).substr(5), 0, false, false},
      {"a root past the file", kRoot.substr(0, 30), kRootSize - 1, false, false},
      {"an area below 21 bytes", std::string(1, '\x01') + Le32(20) + std::string(15, '\0'), 0, false, false},
      {"a box west of east", Area(-20, 20, 20, -20, Point(0, 0, "a")), 0, false, false},
      {"a box beyond the globe", Area(18000002, 20, -20, -20, Point(0, 0, "a")), 0, false, false},
      {"a point beyond the globe", Area(20, 20, -20, -20, Point(0, 9000000, "a")), 0, false, false},
      {"a name without its zero byte", Area(20, 20, -20, -20, Point(0, 0, "ab").substr(0, 15) + "c"), 0, false, false},
      {"an extended point of two strings", Area(20, 20, -20, -20, Extended(0, 0, std::string("ab\0c\0", 5))), 0, false, false},
      {"a point of 14 bytes short of the least", Area(20, 20, -20, -20, std::string(1, '\x02') + Le32(13) + Le32(0) + Le32(0)), 0, false, false},
      {"a record above 4,101 bytes", std::string(1, '\x02') + Le32(4102) + Le32(0) + Le32(0), 5000, false, false},
      {"four bytes", std::string("\x01\x04\0\0", 4), 0, false, false},
      {"nothing", std::string(), 0, false, false},
      {"text", std::string("lon,lat,name\n5.1,52.1,A\n"), 0, false, false},
  };
  for (const Case& c : cases) {
    // A size of 0 in the table stands for the length of the bytes, so the whole file is in the
    // head and the walk must end exactly at a record's end.
    std::int64_t size = c.size == 0 ? static_cast<std::int64_t>(c.bytes.size()) : c.size;
    EXPECT_EQ(Fits(c.bytes, size, HeadRule::kRecords), c.records) << c.what;
    EXPECT_EQ(Fits(c.bytes, size, HeadRule::kSingleRoot), c.singleRoot) << c.what;
  }
  // Only the head is read: damage beyond GDAL's first kilobyte is left to
  // the reading.
  const std::string point = Point(510500, 5208500, "Dom");
  // The file has 21 + 17 + 2000 + 17 = 2055 bytes, so the last point starts at 2038, well past the
  // 1,024 bytes that Fits hands over by default. The deleted record carries the walk from 38
  // straight to 2038, where it stops without looking.
  std::string damaged = Area(511100, 5209000, 510000, 5208000, point + Deleted(2000) + point);
  // Puts an unknown type in the first byte of the last point, leaving the sizes intact.
  damaged[damaged.size() - point.size()] = '\x7f';
  EXPECT_TRUE(Fits(damaged, static_cast<std::int64_t>(damaged.size()), HeadRule::kSingleRoot));
  // With all the bytes held, the walk reaches the damaged type and refuses the file.
  EXPECT_FALSE(Fits(damaged, static_cast<std::int64_t>(damaged.size()), HeadRule::kSingleRoot, damaged.size()));
}

// Random bytes never pass: the first byte alone sends most of them away,
// and the rest fail the size or the box.
TEST(LmkHeadFits, RandomBytesArePassedOver) {
  Random random(11);
  for (int round = 0; round < 20000; ++round) {
    // The added 1 keeps the string from being empty, as bytes[0] is written below.
    std::string bytes(1 + random.Below(1024), '\0');
    for (char& c : bytes) c = static_cast<char>(random.Below(256));
    // Give half of them a plausible first byte.
    if (round % 2 == 0) bytes[0] = static_cast<char>(1 + random.Below(3));
    // kRecords is the looser rule, so what it refuses kSingleRoot refuses as well.
    ASSERT_FALSE(Fits(bytes, static_cast<std::int64_t>(bytes.size()), HeadRule::kRecords)) << round;
  }
}

// A file made by one of GDAL's own drivers in /vsimem/, and removed again.
std::string MadeByGdal(const char* driverName, const std::string& path) {
  // An empty result means that some step failed; the callers assert on it before they use the
  // file.
  UseDriver();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName);
  if (driver == nullptr) return "";
  // No raster size, no bands and an unknown data type ask GDAL for a dataset that holds vector
  // layers only.
  std::unique_ptr<GDALDataset> dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!dataset) return "";
  OGRSpatialReference srs;
  srs.importFromEPSG(4326);
  OGRLayer* layer = dataset->CreateLayer("points", &srs, wkbPoint);
  OGRFieldDefn name("name", OFTString);
  if (layer == nullptr || layer->CreateField(&name) != OGRERR_NONE) return "";
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<OGRFeature> f(OGRFeature::CreateFeature(layer->GetLayerDefn()));
    f->SetField(0, "p");
    OGRPoint point(5.1 + i, 52.1);
    f->SetGeometry(&point);
    if (layer->CreateFeature(f.get()) != OGRERR_NONE) return "";
  }
  // Closing the dataset makes the driver write out what it still holds, so the file is complete
  // before a test opens it.
  dataset.reset();
  return path;
}

// The driver GDAL opens `path` with for vector reading: this one alone
// (`named`) or any; "" when none.
std::string OpenedBy(const std::string& path, bool named) {
  UseDriver();
  // GDAL wants the list ended by a null pointer. With LMK alone in it, OnlyThisDriver is true and
  // the content test uses kRecords instead of kSingleRoot.
  const char* lmkOnly[] = {"LMK", nullptr};
  // Refusals are expected here, so their messages are kept quiet; the handler must be popped again
  // right after the open.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  std::unique_ptr<GDALDataset> dataset(
      GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, named ? lmkOnly : nullptr, nullptr));
  CPLPopErrorHandler();
  return dataset ? dataset->GetDriver()->GetDescription() : "";
}

TEST(OverlayIdentify, ClaimsOverlaysAndLeavesOtherFormatsToTheirDrivers) {
  lmk::test::TempDir dir;
  const std::string overlay = ExampleOverlay(dir);
  ASSERT_FALSE(overlay.empty());
  MemoryFile lmkAsDat("pois.dat", overlay);
  MemoryFile lmkUpper("POIS.LMK", overlay);
  MemoryFile twoRoots("two.bin", kRoot + kRoot);
  std::string damaged = overlay;
  // Offset 21 follows the root's own head, so this spoils the type of the first record inside it.
  // The root still has the file's length, and FirstRecordFits reads no further than that.
  damaged[21] = '\x7f';
  MemoryFile damagedLmk("damaged.lmk", damaged);
  MemoryFile lmq("old.lmq", std::string("\x0b\x09", 2) + Le32(1) + Le32(2) + std::string(1, '\0'));
  // The same bytes without the extension: the first one, 0x0b, is above the record types 1 to 3,
  // so the content test turns it away.
  MemoryFile lmqAsDat("old.dat", lmq.Bytes());
  MemoryFile csv("in.csv", "lon,lat,name\n5.1,52.1,A\n");
  MemoryFile geojson("in.geojson",
                     "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
                     "{\"name\":\"A\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[5.1,52.1]}}]}\n");
  // An empty file fits only under an overlay name; under any other it has fewer than the 5 bytes
  // the head test needs.
  MemoryFile empty("empty.dat", "");
  MemoryFile shortFile("short.dat", std::string("\x01\x15\0", 3));
  std::string noise(700, '\0');
  Random random(5);
  for (char& c : noise) c = static_cast<char>(random.Below(256));
  // An area's type byte gets the noise past the quick test of the first byte, so that the size and
  // the box have to refuse it.
  noise[0] = '\x01';
  MemoryFile randomBytes("random.bin", noise);
  MemoryFile gpkgFile("in.gpkg");
  ASSERT_FALSE(MadeByGdal("GPKG", gpkgFile.path()).empty());
  MemoryFile shp("in.shp"), shx("in.shx"), dbf("in.dbf"), prj("in.prj"), cpg("in.cpg");
  // A .shp begins with a zero byte, which ContentIsLmk refuses before it asks for the file's size.
  ASSERT_FALSE(MadeByGdal("ESRI Shapefile", shp.path()).empty());

  struct Case {
    std::string path;
    const char* named;    // opened with this driver alone: "LMK" or "" (refused)
    const char* unnamed;  // opened with any driver
  };
  // The two columns differ only for the two roots: the records are in order, but the first root's
  // 57 bytes are not the file's 114, so kSingleRoot says no.
  const std::vector<Case> cases = {
      {lmkAsDat.path(), "LMK", "LMK"},
      {lmkUpper.path(), "LMK", "LMK"},
      // Well-formed, but not the single root that is written: only when asked.
      {twoRoots.path(), "LMK", ""},
      // By its name, and opened with a warning about the damage.
      {damagedLmk.path(), "LMK", "LMK"},
      {lmq.path(), "LMK", "LMK"},
      {lmqAsDat.path(), "", ""},
      {csv.path(), "", "CSV"},
      {geojson.path(), "", "GeoJSON"},
      {gpkgFile.path(), "", "GPKG"},
      {shp.path(), "", "ESRI Shapefile"},
      {empty.path(), "", ""},
      {shortFile.path(), "", ""},
      {randomBytes.path(), "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenedBy(c.path, true), c.named) << c.path << " with LMK named";
    EXPECT_EQ(OpenedBy(c.path, false), c.unnamed) << c.path;
  }

  // An overlay under another name reads as under its own.
  std::unique_ptr<GDALDataset> dataset(OpenOverlay(lmkAsDat.path()));
  ASSERT_TRUE(dataset);
  // LmkText's dump serves as the reference for the number of points.
  EXPECT_EQ(ReadPoints(dataset->GetLayer(0)).size(), DumpWithLmkText(overlay, dir).size());
  // The layer takes its name from the file's, without the extension, even when that is not .lmk.
  EXPECT_STREQ(dataset->GetLayer(0)->GetName(), "pois");
}

}  // namespace
}  // namespace lmk::ogr::test
