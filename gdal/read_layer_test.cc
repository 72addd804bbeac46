// Reading overlays through the driver, in this process: points, strings and
// FIDs against LmkText's dump of the same file, the spatial filter against a
// brute-force closed-box filter, LMQ's two coordinate scales, encodings and
// damaged files.
#include "gdal/read_layer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "gdal/ogr_test_support.h"
#include "gtest/gtest.h"
#include "ogr_spatialref.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::ogr::test {
namespace {

using lmk::test::TempDir;
using lmk::test::TestPoint;

std::string Le32(std::int32_t v) { return lmk::test::Le32(v); }

struct Overlay {
  std::string bytes;
  std::vector<TestPoint> dump;  // LmkText's points, in file order
};

// The expected points are dumped from the finished file, not taken from `points`, so comparisons
// with the layer hold whatever order the build writes its records in. Both results are held in
// memory, and no path into `dir` is used once it has ended.
Overlay MakeOverlay(const std::vector<TestPoint>& points) {
  TempDir dir;
  Overlay o;
  o.bytes = BuildWithLmkBuild(lmk::test::PoiText(points), dir);
  o.dump = DumpWithLmkText(o.bytes, dir);
  return o;
}

// The layer's points with the strings a dump shows: a type 3 record's
// further strings, a type 2 record none.
std::vector<TestPoint> AsDumped(const std::vector<LayerPoint>& points) {
  // The FID is left out because a TestPoint has no place for it. The order is kept, so comparing
  // the result with a dump checks the file order as well as the values.
  std::vector<TestPoint> out;
  for (const LayerPoint& p : points) {
    TestPoint t;
    t.x = static_cast<std::int32_t>(p.x);
    t.y = static_cast<std::int32_t>(p.y);
    t.name = p.name;
    t.second = p.second;
    t.third = p.third;
    out.push_back(t);
  }
  return out;
}

TEST(ReadLayer, ExampleOverlayGivesLmkTextsPointsWithOffsetsAsFids) {
  TempDir dir;
  std::string bytes = ExampleOverlay(dir);
  ASSERT_FALSE(bytes.empty());
  std::vector<TestPoint> dump = DumpWithLmkText(bytes, dir);
  MemoryFile file("pois.lmk", bytes);
  std::unique_ptr<GDALDataset> dataset(OpenOverlay(file.path()));
  ASSERT_TRUE(dataset);
  ASSERT_EQ(dataset->GetLayerCount(), 1);
  OGRLayer* layer = dataset->GetLayer(0);
  EXPECT_STREQ(layer->GetName(), "pois");
  EXPECT_EQ(layer->GetGeomType(), wkbPoint);
  OGRFeatureDefn* defn = layer->GetLayerDefn();
  ASSERT_EQ(defn->GetFieldCount(), 3);
  EXPECT_STREQ(defn->GetFieldDefn(0)->GetNameRef(), "name");
  EXPECT_STREQ(defn->GetFieldDefn(1)->GetNameRef(), "second");
  EXPECT_STREQ(defn->GetFieldDefn(2)->GetNameRef(), "third");
  const OGRSpatialReference* srs = layer->GetSpatialRef();
  ASSERT_NE(srs, nullptr);
  EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "4326");
  // EPSG:4326 itself puts latitude first. The mapping {2, 1} says that a geometry's x is the
  // system's second axis, longitude, and y its first. With {1, 2} callers that transform the
  // points would swap the two.
  EXPECT_EQ(srs->GetDataAxisToSRSAxisMapping(), (std::vector<int>{2, 1}));

  std::vector<LayerPoint> points = ReadPoints(layer);
  EXPECT_EQ(AsDumped(points), dump);
  EXPECT_EQ(layer->GetFeatureCount(), static_cast<GIntBig>(dump.size()));

  // The FID is the offset of the point's record: type 2 or 3 there.
  for (const LayerPoint& p : points) {
    // Offset 0 is the head of the root area in this file, whose box is read from offset 5 below,
    // so no point can have FID 0.
    ASSERT_GT(p.fid, 0);
    ASSERT_LT(static_cast<std::size_t>(p.fid), bytes.size());
    unsigned char type = static_cast<unsigned char>(bytes[static_cast<std::size_t>(p.fid)]);
    EXPECT_TRUE(type == 2 || type == 3);
    std::unique_ptr<OGRFeature> again(layer->GetFeature(p.fid));
    ASSERT_TRUE(again);
    EXPECT_STREQ(again->GetFieldAsString(0), p.name.c_str());
    EXPECT_DOUBLE_EQ(again->GetGeometryRef()->toPoint()->getX(), p.x / 100000.0);
  }
  // Offsets that start no point record give no feature.
  for (GIntBig fid : std::vector<GIntBig>{-1, 0, points[0].fid + 1, static_cast<GIntBig>(bytes.size())}) {
    std::unique_ptr<OGRFeature> none(layer->GetFeature(fid));
    EXPECT_FALSE(none) << fid;
  }

  // The root's box without force, the points' own bounds with it.
  OGREnvelope root;
  ASSERT_EQ(layer->GetExtent(&root, FALSE), OGRERR_NONE);
  // Decodes the little-endian 32-bit value at `at`, taking the highest byte first, and turns units
  // of 1e-5 degree into degrees. The value is gathered unsigned and then cast, so that western and
  // southern coordinates come out negative.
  auto field = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(v) / 100000.0;
  };
  // The root's box follows its type byte and four-byte length, in the order east, north, west,
  // south: offsets 5, 9, 13 and 17. The maxima come first, unlike the order of OGREnvelope's
  // members.
  EXPECT_DOUBLE_EQ(root.MaxX, field(5));
  EXPECT_DOUBLE_EQ(root.MaxY, field(9));
  EXPECT_DOUBLE_EQ(root.MinX, field(13));
  EXPECT_DOUBLE_EQ(root.MinY, field(17));
  OGREnvelope exact;
  ASSERT_EQ(layer->GetExtent(&exact, TRUE), OGRERR_NONE);
  // minmax_element gives iterators, so the dump must hold at least one point before they are
  // dereferenced below. The bounds are taken from the points alone, since the root's box may be
  // wider than they are.
  auto [minX, maxX] = std::minmax_element(dump.begin(), dump.end(), [](auto& a, auto& b) { return a.x < b.x; });
  auto [minY, maxY] = std::minmax_element(dump.begin(), dump.end(), [](auto& a, auto& b) { return a.y < b.y; });
  EXPECT_DOUBLE_EQ(exact.MinX, minX->x / 100000.0);
  EXPECT_DOUBLE_EQ(exact.MaxX, maxX->x / 100000.0);
  EXPECT_DOUBLE_EQ(exact.MinY, minY->y / 100000.0);
  EXPECT_DOUBLE_EQ(exact.MaxY, maxY->y / 100000.0);

  EXPECT_TRUE(layer->TestCapability(OLCFastSpatialFilter));
  EXPECT_TRUE(layer->TestCapability(OLCFastFeatureCount));
  EXPECT_TRUE(layer->TestCapability(OLCRandomRead));
  EXPECT_TRUE(layer->TestCapability(OLCStringsAsUTF8));

  // Attribute filters work through OGR.
  layer->SetAttributeFilter("name = 'Dom Tower'");
  std::vector<LayerPoint> dom = ReadPoints(layer);
  ASSERT_EQ(dom.size(), 1u);
  EXPECT_EQ(dom[0].x, 511032);
  EXPECT_EQ(layer->GetFeatureCount(), 1);
}

// The points of `dump` inside the closed box, as OGR's filter means it.
std::multiset<std::pair<std::int32_t, std::int32_t>> BruteForce(const std::vector<TestPoint>& dump,
                                                               std::int32_t west, std::int32_t south,
                                                               std::int32_t east, std::int32_t north) {
  // A multiset keeps equal coordinates apart, so a duplicate point that is lost or given twice
  // still shows. It also sorts them, so the comparison does not depend on the order in which a
  // filtered reading gives its points.
  std::multiset<std::pair<std::int32_t, std::int32_t>> inside;
  for (const TestPoint& p : dump) {
    if (west <= p.x && p.x <= east && south <= p.y && p.y <= north) inside.insert({p.x, p.y});
  }
  return inside;
}

TEST(ReadLayer, SpatialFilterEqualsAClosedBoxFilterOfTheDump) {
  struct Case {
    const char* what;
    std::vector<TestPoint> points;
  };
  std::vector<Case> cases;
  cases.push_back({"uniform", lmk::test::UniformWorldPoints(20000, 11)});
  cases.push_back({"clustered", lmk::test::ClusteredPoints(20000, 12, 5, 3000, lmk::test::ExtraStrings::kSome)});
  cases.push_back({"one longitude", lmk::test::OneLongitudePoints(3000, 13, 512345)});
  cases.push_back({"duplicates", lmk::test::DuplicatePoints(3000, 14, 40)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Overlay overlay = MakeOverlay(c.points);
    // The dump is the base of the brute-force answer. Had the build dropped points, both sides
    // could agree on too few, so the number is checked against the input first.
    ASSERT_EQ(overlay.dump.size(), c.points.size());
    MemoryFile file("filter.lmk", overlay.bytes);
    std::unique_ptr<GDALDataset> dataset(OpenOverlay(file.path()));
    ASSERT_TRUE(dataset);
    OGRLayer* layer = dataset->GetLayer(0);
    // The seed is the number of points, so each case tries the same boxes on every run and a
    // failing box can be met again.
    Random random(c.points.size());
    auto any = [&]() -> const TestPoint& { return overlay.dump[random.Below(overlay.dump.size())]; };
    for (int round = 0; round < 40; ++round) {
      // Edges on points' own coordinates, so that points lie on every edge;
      // some boxes a single point wide or high.
      const TestPoint& a = any();
      const TestPoint& b = any();
      std::int32_t west = std::min(a.x, b.x), east = std::max(a.x, b.x);
      std::int32_t south = std::min(a.y, b.y), north = std::max(a.y, b.y);
      // The small boxes of every third round replace these, so boxes one unit wide remain in
      // rounds 5, 10, 20, 25 and 35, and boxes one unit high in rounds 7, 14, 28 and 35. Round 35
      // is both, a box of a single position, which may hold no point at all.
      if (round % 5 == 0) east = west;
      if (round % 7 == 0) north = south;
      if (round % 3 == 0) {
        // Small boxes around one point, where the tree is deep.
        std::int32_t r = static_cast<std::int32_t>(random.Below(100000)) + 1;
        // Point `a` is the box's south-east corner, so it lies on two edges at once and the
        // expected answer is never empty. With r at most 100000, the box is at most one degree
        // wide and high.
        west = a.x - r, east = a.x, south = a.y, north = a.y + r;
      }
      // The edges are the points' own units divided by 100000.0. A point on an edge counts as
      // inside, so even a last-digit rounding difference between the edge and the point's degrees
      // would lose it and fail the comparison.
      layer->SetSpatialFilterRect(west / 100000.0, south / 100000.0, east / 100000.0, north / 100000.0);
      std::vector<LayerPoint> found = ReadPoints(layer);
      std::multiset<std::pair<std::int32_t, std::int32_t>> got;
      for (const LayerPoint& p : found) got.insert({static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y)});
      ASSERT_EQ(got, BruteForce(overlay.dump, west, south, east, north))
          << "box " << west << " " << south << " " << east << " " << north;
      ASSERT_EQ(layer->GetFeatureCount(), static_cast<GIntBig>(got.size()));
    }
    // Taking the filter away must bring the full count back, so nothing from the last box may
    // linger in the layer.
    layer->SetSpatialFilter(nullptr);
    EXPECT_EQ(layer->GetFeatureCount(), static_cast<GIntBig>(c.points.size()));
  }
}

TEST(ReadLayer, SmallBoxAndExactExtentReadLittleOfTheFile) {
  Overlay overlay = MakeOverlay(lmk::test::UniformWorldPoints(200000, 21));
  MemoryFile file("big.lmk", overlay.bytes);
  std::unique_ptr<GDALDataset> dataset(OpenOverlay(file.path()));
  ASSERT_TRUE(dataset);
  // bytesRead() belongs to ReadLayer and not to OGRLayer, hence the cast. It is a running total
  // over all of the layer's readings, so each measurement below takes the difference from a value
  // noted before.
  auto* layer = dynamic_cast<ReadLayer*>(dataset->GetLayer(0));
  ASSERT_NE(layer, nullptr);
  std::uint64_t before = layer->bytesRead();
  layer->SetSpatialFilterRect(4, 51, 5, 52);
  std::vector<LayerPoint> found = ReadPoints(layer);
  EXPECT_EQ(found.size(), BruteForce(overlay.dump, 400000, 5100000, 500000, 5200000).size());
  std::uint64_t read = layer->bytesRead() - before;
  // The limit is 5 % of the file. A flat reading with the filter applied afterwards would find the
  // same points but read nearly everything, so only this check shows that areas were passed over.
  EXPECT_LT(read, overlay.bytes.size() / 20) << read << " of " << overlay.bytes.size();

  // The exact extent comes through the tree as well: the share falls with
  // the size of the overlay (about 6 % here, 2 % at 1M points).
  layer->SetSpatialFilter(nullptr);
  before = layer->bytesRead();
  OGREnvelope extent;
  ASSERT_EQ(layer->GetExtent(&extent, TRUE), OGRERR_NONE);
  read = layer->bytesRead() - before;
  EXPECT_LT(read, overlay.bytes.size() / 10) << read << " of " << overlay.bytes.size();
  OGREnvelope bounds;
  for (const TestPoint& p : overlay.dump) bounds.Merge(p.x / 100000.0, p.y / 100000.0);
  // The envelopes are compared exactly, so the extent must come from the points' own coordinates.
  // Bounds taken from area boxes could be wider and would fail here.
  EXPECT_TRUE(extent == bounds);
}

TEST(ReadLayer, LmqGivesBothCoordinateScalesAndStopsAtACutRecord) {
  std::string bytes;
  auto record = [&](int type, const std::string& body) {
    // An LMQ record head is two bytes: the type in the low four bits, then a 12-bit body length
    // whose top four bits share the first byte. The length leaves out the head. The 309-byte body
    // below gives 1 in the high bits and 0x35 in the second byte. Bodies above 4095 bytes do not
    // fit.
    bytes += static_cast<char>(type | (static_cast<int>(body.size() >> 8) << 4));
    bytes += static_cast<char>(body.size() & 0xFF);
    bytes += body;
  };
  // The string lengths are given explicitly because the literals hold a NUL that would otherwise
  // end them early. The records start at offsets 0, 13, 24, 26 and 31, which are the FIDs used
  // below; the first takes 2 + 8 + 3 = 13 bytes.
  record(1, Le32(51234) + Le32(-123456) + std::string("Ab\0", 3));  // 1e-4 degree
  record(11, Le32(51234) + Le32(5212345) + std::string("\0", 1));    // 1e-5 degree
  record(0, "");                                                     // deleted
  record(5, "xyz");                                                  // no point
  record(11, Le32(-17999999) + Le32(8999999) + std::string(300, 'L') + std::string("\0", 1));
  std::size_t cut = bytes.size();
  record(11, Le32(1) + Le32(2) + "late");
  // The last record's head still promises 12 bytes of body but only 10 remain, so the reading must
  // stop at offset 342, where that record starts, and not give a point with a shortened name.
  bytes.resize(bytes.size() - 2);

  MemoryFile file("old.lmq", bytes);
  std::unique_ptr<GDALDataset> dataset(OpenOverlay(file.path()));
  ASSERT_TRUE(dataset);
  OGRLayer* layer = dataset->GetLayer(0);
  EXPECT_STREQ(layer->GetName(), "old");
  // Made after the open, so the warning looked for below has to come from the reading itself.
  Messages messages;
  // At 1e6 units to the degree both scales come out as whole numbers: 51234 is 5.1234 degrees in
  // the type 1 record, giving 5123400, and 0.51234 degrees in the type 11 record, giving 512340.
  std::vector<LayerPoint> points = ReadPoints(layer, 1e6);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0], (LayerPoint{0, 5123400, -12345600, "Ab", "", "", false}));
  EXPECT_EQ(points[1], (LayerPoint{13, 512340, 52123450, "", "", "", false}));
  EXPECT_EQ(points[2].fid, 31);
  EXPECT_EQ(points[2].x, -179999990);
  EXPECT_EQ(points[2].name, std::string(300, 'L'));
  EXPECT_NE(messages.Of(CE_Warning).find("offset " + std::to_string(cut)), std::string::npos)
      << messages.Of(CE_Warning);
  std::unique_ptr<OGRFeature> again(layer->GetFeature(13));
  ASSERT_TRUE(again);
  EXPECT_DOUBLE_EQ(again->GetGeometryRef()->toPoint()->getY(), 52.12345);
  // Offset 24 is the start of a real record, but a deleted one, so being on a record boundary is
  // not enough for GetFeature.
  std::unique_ptr<OGRFeature> deleted(layer->GetFeature(24));
  EXPECT_FALSE(deleted);
  EXPECT_EQ(layer->GetFeatureCount(), 3);
  EXPECT_FALSE(layer->TestCapability(OLCFastSpatialFilter));
  // Only the second point, at 0.51234, 52.12345, lies inside. The first is south of the equator
  // and the third is far to the west. The filter must still work here although there is no fast
  // path for it.
  layer->SetSpatialFilterRect(0, 0, 10, 60);
  EXPECT_EQ(ReadPoints(layer).size(), 1u);
}

// An overlay of one root holding type 3 point records with these strings.
std::string OverlayWithStrings(const std::vector<std::array<std::string, 3>>& strings) {
  std::string points;
  std::int32_t x = 100;
  for (const auto& s : strings) {
    // The NULs are added as characters, since a "\0" literal would append nothing. Every record is
    // thus 5 bytes of head, 8 of coordinates and three terminators, 16 bytes plus its strings. The
    // length field counts the head too, unlike LMQ's.
    std::string body = Le32(x++) + Le32(200) + s[0] + '\0' + s[1] + '\0' + s[2] + '\0';
    points += '\3' + Le32(static_cast<std::int32_t>(5 + body.size())) + body;
  }
  // The root's own length is its 21-byte head plus all the points. The box leaves a margin around
  // them: two points at x 100 and 101 leave `x` at 102, so it runs from 99 to 103 and from 199 to
  // 201.
  return '\1' + Le32(static_cast<std::int32_t>(21 + points.size())) + Le32(x + 1) + Le32(201) +
         Le32(99) + Le32(199) + points;
}

TEST(ReadLayer, EncodingsGiveUtf8) {
  std::string bytes = OverlayWithStrings({
      {"Caf\xe9", "\xc3\x84pfel", "plain"},       // CP1252, UTF-8, ASCII
      {"\x80 5", "\x81\x8d\x8f\x90\x9d", "\xe0 la"},  // the euro sign, CP1252's five gaps
  });
  MemoryFile file("strings.lmk", bytes);
  struct Case {
    const char* option;
    std::vector<std::array<std::string, 3>> expected;
  };
  // AUTO decides for each string alone: in the first record the lone byte E9 is read as CP1252
  // while C3 84 stays as valid UTF-8. ISO-8859-1 never tests for UTF-8, so C3 84 becomes two
  // characters and 80 a control character instead of the euro sign. CP1252's undefined bytes
  // become the control characters of the same number, 81 giving U+0081.
  const std::vector<Case> cases = {
      {"ENCODING=AUTO",
       {{"Caf\xc3\xa9", "\xc3\x84pfel", "plain"},
        {"\xe2\x82\xac 5", "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d", "\xc3\xa0 la"}}},
      {"ENCODING=ISO-8859-1",
       {{"Caf\xc3\xa9", "\xc3\x83\xc2\x84pfel", "plain"},
        {"\xc2\x80 5", "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d", "\xc3\xa0 la"}}},
      // Bytes that are not UTF-8 read as CP1252.
      {"ENCODING=UTF-8",
       {{"Caf\xc3\xa9", "\xc3\x84pfel", "plain"},
        {"\xe2\x82\xac 5", "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d", "\xc3\xa0 la"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    std::unique_ptr<GDALDataset> dataset(OpenOverlay(file.path(), {c.option}));
    ASSERT_TRUE(dataset);
    std::vector<LayerPoint> points = ReadPoints(dataset->GetLayer(0));
    ASSERT_EQ(points.size(), c.expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].name, c.expected[i][0]);
      EXPECT_EQ(points[i].second, c.expected[i][1]);
      EXPECT_EQ(points[i].third, c.expected[i][2]);
    }
  }
  Messages messages;
  // An encoding that cannot be used fails the open, with its name in the message, and does not
  // fall back to another one.
  std::unique_ptr<GDALDataset> unknown(OpenOverlay(file.path(), {"ENCODING=NO-SUCH-SET"}));
  EXPECT_FALSE(unknown);
  EXPECT_NE(messages.Of(CE_Failure).find("NO-SUCH-SET"), std::string::npos) << messages.Of(CE_Failure);
}

TEST(ReadLayer, DamagedFilesGiveThePointsBeforeTheDamageAndAWarning) {
  // Each point record takes 17 bytes, so the first starts at 21, the second at 38 with its length
  // at 39, and the file ends at 55. The edits below depend on these offsets.
  std::string good = OverlayWithStrings({{"a", "", ""}, {"b", "", ""}});
  std::string unknownType = good;
  unknownType[38] = 9;  // the second point's type
  std::string shortPoint = good;
  shortPoint.replace(39, 4, Le32(10));  // a type 3 record below 16 bytes
  std::string pastRoot = good;
  pastRoot.replace(39, 4, Le32(400));  // the point reaches past its area
  std::string cut = good.substr(0, good.size() - 3);
  // The root's length is lowered to the 52 bytes that remain, so the root is whole and the fault
  // lies in the second point, which would end at 55. Without this the fault would be the root's,
  // at offset 0.
  cut.replace(1, 4, Le32(static_cast<std::int32_t>(cut.size())));  // the last record cut short
  struct Case {
    const char* what;
    std::string bytes;
    const char* offset;
    GIntBig points;  // -1: the open fails
  };
  // The 30-byte file opens because the root's 21-byte head can be read, though the root claims 55
  // bytes; it has no points. The last case fails to open because not even its first record has a
  // readable head.
  const std::vector<Case> cases = {
      {"unknown type", unknownType, "offset 38", 1},
      {"short point", shortPoint, "offset 38", 1},
      {"record past its area", pastRoot, "offset 38", 1},
      {"cut short", cut, "offset 38", 1},
      {"root longer than the file", good.substr(0, 30), "offset 0", 0},
      {"not an overlay at all", "GIF89a....", "offset 0", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFile file("damaged.lmk", c.bytes);
    // Made before the open, so that a warning given while opening is counted together with those
    // of the later calls.
    Messages messages;
    std::unique_ptr<GDALDataset> dataset(OpenOverlay(file.path()));
    ASSERT_EQ(dataset == nullptr, c.points < 0);
    std::string said = messages.Of(dataset ? CE_Warning : CE_Failure);
    if (dataset) {
      OGRLayer* layer = dataset->GetLayer(0);
      std::vector<LayerPoint> points = ReadPoints(layer);
      EXPECT_EQ(static_cast<GIntBig>(points.size()), c.points);
      EXPECT_EQ(layer->GetFeatureCount(TRUE), c.points);
      // Without force, a damaged file gives OGR's -1 for an unknown count, even after the forced
      // call just above has found it. The extent is refused in the same way.
      EXPECT_EQ(layer->GetFeatureCount(FALSE), -1);
      OGREnvelope extent;
      EXPECT_EQ(layer->GetExtent(&extent, FALSE), OGRERR_FAILURE);
      layer->SetSpatialFilterRect(-180, -90, 180, 90);
      EXPECT_EQ(static_cast<GIntBig>(ReadPoints(layer).size()), c.points);
      // One warning in all, though the layer was read twice, counted and asked for its extent,
      // since damage is reported once per dataset.
      EXPECT_EQ(messages.Count(CE_Warning), 1);
      EXPECT_EQ(messages.Count(CE_Failure), 0) << messages.Of(CE_Failure);
      said = messages.Of(CE_Warning);
    }
    EXPECT_NE(said.find(c.offset), std::string::npos) << said;
    EXPECT_NE(said.find(file.path()), std::string::npos) << said;
  }
}

TEST(Identify, ExtensionAndFirstRecord) {
  UseDriver();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("LMK");
  ASSERT_NE(driver, nullptr);
  std::string lmk = OverlayWithStrings({{"a", "", ""}});
  // A type 11 record with a body of 9 bytes: two coordinates and an empty name.
  std::string lmq = std::string("\x0b\x09", 2) + Le32(1) + Le32(2) + std::string("\0", 1);
  struct Case {
    const char* name;
    std::string bytes;
    int expected;
  };
  const std::vector<Case> cases = {
      {"a.lmk", lmk, GDAL_IDENTIFY_TRUE},
      {"A.LMK", lmk, GDAL_IDENTIFY_TRUE},
      {"empty.lmk", "", GDAL_IDENTIFY_TRUE},
      {"short.lmk", lmk.substr(0, lmk.size() - 1), GDAL_IDENTIFY_UNKNOWN},
      {"lone-deleted.lmk", std::string("\0", 1) + Le32(5), GDAL_IDENTIFY_UNKNOWN},
      {"a.lmq", lmq, GDAL_IDENTIFY_TRUE},
      {"empty.lmq", "", GDAL_IDENTIFY_TRUE},
      {"cut.lmq", lmq.substr(0, 5), GDAL_IDENTIFY_UNKNOWN},
      {"a.txt", lmk, GDAL_IDENTIFY_FALSE},
      {"lmk", lmk, GDAL_IDENTIFY_FALSE},
  };
  for (const Case& c : cases) {
    MemoryFile file(c.name, c.bytes);
    GDALOpenInfo info(file.path().c_str(), GA_ReadOnly);
    // The identify function is called directly because opening would not tell UNKNOWN from TRUE.
    // UNKNOWN leaves the decision to the open, as for files with the right extension whose first
    // record is incomplete or is a lone deleted one. A wrong or missing extension gives FALSE even
    // with sound contents.
    EXPECT_EQ(driver->pfnIdentify(&info), c.expected) << c.name;
  }
  // A file that is a single deleted record still opens: an overlay without points.
  MemoryFile deleted("deleted.lmk", std::string("\0", 1) + Le32(5));
  std::unique_ptr<GDALDataset> dataset(OpenOverlay(deleted.path()));
  ASSERT_TRUE(dataset);
  EXPECT_EQ(dataset->GetLayer(0)->GetFeatureCount(), 0);
}

}  // namespace
}  // namespace lmk::ogr::test
