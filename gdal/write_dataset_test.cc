// Writing overlays through the driver, in this process: the bytes against
// LmkBuild's from the same points as POI text, the fields and options, the
// skipped features, the CRS transform, and the file that is replaced only
// once the new overlay is complete.
#include "gdal/write_dataset.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gdal/ogr_test_support.h"
#include "gdal/string_fields.h"
#include "gtest/gtest.h"
#include "ogr_spatialref.h"
#include "tests/support/child_process.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::ogr::test {
namespace {

using lmk::test::TempDir;
using lmk::test::TestPoint;

// The caller owns the dataset, and deleting it is what writes the overlay; the tests therefore
// close it in an inner scope before they look at the file. Null when the driver is missing or
// refuses.
GDALDataset* CreateOverlay(const std::string& path) {
  UseDriver();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("LMK");
  return driver ? driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
}

// EPSG:4326 puts latitude first by its own definition. The traditional order makes x the
// longitude, as the coordinates in these tests are given.
OGRSpatialReference Epsg(int code) {
  OGRSpatialReference srs;
  srs.importFromEPSG(code);
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

OGRLayer* PointLayer(GDALDataset* dataset, const std::vector<std::string>& fields,
                     const OGRSpatialReference* srs = nullptr,
                     const std::vector<std::string>& options = {}) {
  // GDAL takes options as an array of char pointers ended by a null. The pointers borrow from
  // `options`, which outlives the call, and the casts are there for the signatures that are not
  // const.
  std::vector<char*> list;
  for (const std::string& o : options) list.push_back(const_cast<char*>(o.c_str()));
  list.push_back(nullptr);
  OGRLayer* layer = dataset->CreateLayer("points", const_cast<OGRSpatialReference*>(srs), wkbPoint,
                                         list.data());
  if (!layer) return nullptr;
  for (const std::string& f : fields) {
    OGRFieldDefn definition(f.c_str(), OFTString);
    if (layer->CreateField(&definition) != OGRERR_NONE) return nullptr;
  }
  return layer;
}

// Adds a feature with a point (or `geometry` when given) and these strings.
void AddFeature(OGRLayer* layer, double x, double y, const std::vector<std::string>& strings,
                OGRGeometry* geometry = nullptr) {
  // The strings go to the fields by position, in the order in which PointLayer made them. The
  // feature takes ownership of `geometry`, so callers pass a new object and do not delete it.
  OGRFeature feature(layer->GetLayerDefn());
  if (geometry) {
    feature.SetGeometryDirectly(geometry);
  } else if (!std::isnan(x) || !std::isnan(y)) {
    // A feature stays without geometry only when both coordinates are NaN, which is how the
    // skipping test asks for one.
    feature.SetGeometryDirectly(new OGRPoint(x, y));
  }
  for (std::size_t i = 0; i < strings.size(); ++i) feature.SetField(static_cast<int>(i), strings[i].c_str());
  // A skipped feature still returns OGRERR_NONE, so this holds for lines and points out of range
  // too. A test that expects a refusal has to call CreateFeature itself.
  EXPECT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
}

// LmkBuild gets the points as text and the driver gets them as features; equal bytes show that
// order, rounding and strings come through the driver unchanged.
TEST(WriteDataset, BytesEqualLmkBuildsFromTheSamePointsAsPoiText) {
  struct Case {
    const char* what;
    std::vector<TestPoint> points;
  };
  std::vector<Case> cases;
  cases.push_back({"names only", lmk::test::UniformWorldPoints(3000, 31)});
  cases.push_back({"further strings", lmk::test::ClusteredPoints(3000, 32, 4, 2000, lmk::test::ExtraStrings::kSome)});
  cases.push_back({"one place", lmk::test::OnePlacePoints(300, 512345, 5212345)});
  cases.push_back({"duplicates", lmk::test::DuplicatePoints(1000, 33, 10, lmk::test::ExtraStrings::kAll)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string expected = BuildWithLmkBuild(lmk::test::PoiText(c.points), dir);
    ASSERT_FALSE(expected.empty());
    MemoryFile out("same.lmk");
    {
      std::unique_ptr<GDALDataset> dataset(CreateOverlay(out.path()));
      ASSERT_TRUE(dataset);
      OGRSpatialReference lonLat = Epsg(4326);
      OGRLayer* layer = PointLayer(dataset.get(), {"name", "second", "third"}, &lonLat);
      ASSERT_TRUE(layer);
      for (const TestPoint& p : c.points) {
        // The generators give whole units of 1/100000 degree: 512345 becomes 5.12345. The quotient
        // is seldom exact in binary, so the layer's rounding has to bring back the same whole
        // number.
        AddFeature(layer, p.x / 100000.0, p.y / 100000.0, {p.name, p.second, p.third});
      }
    }
    // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes, not the binary
    // contents.
    EXPECT_TRUE(out.Bytes() == expected) << out.Bytes().size() << " bytes, LmkBuild " << expected.size();
  }
}

TEST(StringFields, DefaultsAndOptions) {
  // AddFieldDefn copies the field, so a local one will do. The definition is reference counted,
  // which is why the pointer's deleter calls Release and not delete.
  auto defn = [](const std::vector<std::pair<const char*, OGRFieldType>>& fields) {
    auto* d = new OGRFeatureDefn("x");
    for (auto [name, type] : fields) {
      OGRFieldDefn f(name, type);
      d->AddFieldDefn(&f);
    }
    return std::unique_ptr<OGRFeatureDefn, void (*)(OGRFeatureDefn*)>(d, [](OGRFeatureDefn* p) { p->Release(); });
  };
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, OGRFieldType>> fields;
    StringFieldNames names;
    // The field indexes for the name, the second and the third string; -1 where a string has no
    // field.
    std::array<int, 3> expected;
  };
  // In the alias case the name takes Title (2) although Label (0) comes first in the layer, the
  // second string takes desc (4), and the third takes PHONE (3) before url (1). Where THIRD_FIELD
  // names note, the second string may not fall back on it and stays -1. In {second, x} the name
  // takes x (1), because second already serves the second string.
  const std::vector<Case> cases = {
      {"the reader's own fields", {{"name", OFTString}, {"second", OFTString}, {"third", OFTString}}, {}, {0, 1, 2}},
      {"name in any letter case", {{"id", OFTInteger}, {"NAME", OFTString}, {"Second", OFTString}}, {}, {1, 2, -1}},
      {"aliases of each string", {{"id", OFTInteger}, {"label", OFTString}, {"note", OFTString}}, {}, {1, 2, -1}},
      {"aliases in their order, not the layer's",
       {{"Label", OFTString}, {"url", OFTString}, {"Title", OFTString}, {"PHONE", OFTString}, {"desc", OFTString}},
       {}, {2, 4, 3}},
      {"else the first string field", {{"id", OFTInteger}, {"ort", OFTString}, {"phone", OFTString}}, {}, {1, -1, 2}},
      {"a default leaves a named field alone", {{"title", OFTString}, {"note", OFTString}, {"tel", OFTString}},
       {{}, {}, std::string("note")}, {0, -1, 1}},
      {"no string field at all", {{"id", OFTInteger}, {"ele", OFTReal}}, {}, {-1, -1, -1}},
      {"not a default field twice", {{"second", OFTString}, {"x", OFTString}}, {}, {1, 0, -1}},
      {"named fields, any type", {{"id", OFTInteger}, {"name", OFTString}, {"ele", OFTReal}},
       {std::string("ID"), std::string("ele"), std::string("name")}, {0, 2, 1}},
      {"an empty option takes no field", {{"name", OFTString}, {"second", OFTString}}, {std::string(""), std::string(""), {}}, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    std::array<int, 3> fields{};
    std::string problem;
    EXPECT_TRUE(ChooseStringFields(*defn(c.fields), c.names, &fields, &problem)) << c.what;
    EXPECT_EQ(fields, c.expected) << c.what;
  }
  // An option that names a field the layer lacks is an error, not a fall back to the defaults: cmt
  // is not tried, and the message lists the fields there are.
  std::array<int, 3> fields{};
  std::string problem;
  StringFieldNames missing;
  missing.second = "desc";
  EXPECT_FALSE(ChooseStringFields(*defn({{"name", OFTString}, {"cmt", OFTString}}), missing, &fields, &problem));
  EXPECT_EQ(problem, "SECOND_FIELD=desc: the layer has no such field (its fields: name, cmt)");
}

TEST(WriteDataset, NameFieldOptionAndCp1252Encoding) {
  MemoryFile out("options.lmk");
  Messages messages;
  {
    std::unique_ptr<GDALDataset> dataset(CreateOverlay(out.path()));
    ASSERT_TRUE(dataset);
    // The layer has a field called name, yet NAME_FIELD=label must win: "ignored" may not turn up
    // in the overlay. No field suits the second string, which reads back empty.
    OGRLayer* layer = PointLayer(dataset.get(), {"name", "label", "note"}, nullptr,
                                 {"NAME_FIELD=label", "THIRD_FIELD=note", "ENCODING=CP1252"});
    ASSERT_TRUE(layer);
    // Both special characters exist in CP1252, as the single bytes E9 and 80, so this string is
    // not counted as changed.
    AddFeature(layer, 5, 52, {"ignored", "Caf\xc3\xa9 \xe2\x82\xac", "x"});
    AddFeature(layer, 6, 53, {"ignored", "\xe4\xb8\xad 1", ""});
    AddFeature(layer, 7, 54, {"ignored", "\xe4\xb8\xad 2", ""});
  }
  // The bytes are read back from a copy under another name, with the encoding they were written
  // in, since the overlay's strings were stored as CP1252.
  MemoryFile read("options-read.lmk", out.Bytes());
  std::unique_ptr<GDALDataset> dataset(OpenOverlay(read.path(), {"ENCODING=CP1252"}));
  ASSERT_TRUE(dataset);
  std::vector<LayerPoint> points = ReadPoints(dataset->GetLayer(0));
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].name, "Caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(points[0].second, "");
  EXPECT_EQ(points[0].third, "x");
  EXPECT_EQ(points[1].name, "? 1");  // no CP1252 form, no base letter
  // Two strings were changed, yet they do not give a warning each plus a count: one warning comes
  // with the first, and one at the close gives the number.
  EXPECT_EQ(messages.Count(CE_Warning), 2) << messages.Of(CE_Warning);
  EXPECT_NE(messages.Of(CE_Warning).find("2 strings had characters changed that CP1252 cannot hold"), std::string::npos)
      << messages.Of(CE_Warning);
  // Looks at the stored bytes themselves; reading back alone would also pass if the writer and the
  // reader shared a mistake.
  EXPECT_NE(out.Bytes().find("Caf\xe9 \x80"), std::string::npos);
}

TEST(WriteDataset, SkipsWhatIsNoPointWithOneWarningPerKindAndCountsAtClose) {
  MemoryFile out("skips.lmk");
  Messages messages;
  {
    std::unique_ptr<GDALDataset> dataset(CreateOverlay(out.path()));
    ASSERT_TRUE(dataset);
    OGRLayer* layer = PointLayer(dataset.get(), {"name"});
    ASSERT_TRUE(layer);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second round repeats each kind of skip, which shows that only the first of a kind is
    // warned about at once. A round has seven features: 1 is kept, 2 to 7 are skipped.
    for (int twice = 0; twice < 2; ++twice) {
      AddFeature(layer, 1, 1, {"kept"});
      auto* line = new OGRLineString();
      line->addPoint(1, 1);
      line->addPoint(2, 2);
      AddFeature(layer, 0, 0, {"line"}, line);
      // Counts as the same kind as the line before it, "not points", and so gets no first warning
      // of its own.
      AddFeature(layer, nan, nan, {"no geometry"});
      // An OGRPoint made without coordinates is empty, a kind apart from a feature with no
      // geometry.
      AddFeature(layer, 0, 0, {"empty"}, new OGRPoint());
      AddFeature(layer, 180, 0, {"east of the range"});
      AddFeature(layer, 10, -90, {"south of the range"});
      AddFeature(layer, 0, 0, {std::string(1100, 'n')});
    }
    // The last values inside the range: 17999999 and -8999999 in units of 1/100000 degree.
    AddFeature(layer, 179.99999, -89.99999, {"edge"});
    // 179.999996 is below 180, but in units it is 17999999.6, which rounds to 18000000. The range
    // has to be checked after the rounding.
    AddFeature(layer, 179.999996, 0, {"rounds to the edge"});  // 18000000 could not be read back
  }
  std::string warnings = messages.Of(CE_Warning);
  // Four kinds: not a point, empty, out of range, strings too long. Each gives one warning at its
  // first feature and one count at the close.
  EXPECT_EQ(messages.Count(CE_Warning), 4 + 4) << warnings;  // the first of each kind, then counts
  EXPECT_NE(warnings.find("feature 2 skipped: its geometry is a Line String, not a point"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("feature 4 skipped: the point is empty"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("feature 5 skipped: longitude 180"), std::string::npos) << warnings;
  // Two rounds of a line and a feature without geometry make 4. The 5 points outside are two
  // rounds of two, and the one that rounds to the edge.
  EXPECT_NE(warnings.find(out.path() + ": 4 features skipped: not points"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find(out.path() + ": 2 features skipped: empty points"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find(out.path() + ": 5 features skipped: points outside"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find(out.path() + ": 2 features skipped: points whose strings are too long"), std::string::npos)
      << warnings;
  // Skips are warnings only, and an overlay is still written from the rest.
  EXPECT_EQ(messages.Count(CE_Failure), 0) << messages.Of(CE_Failure);
  MemoryFile read("skips-read.lmk", out.Bytes());
  std::unique_ptr<GDALDataset> dataset(OpenOverlay(read.path()));
  ASSERT_TRUE(dataset);
  std::vector<LayerPoint> points = ReadPoints(dataset->GetLayer(0));
  // "kept" from each round and "edge"; the repeated point is not merged into one.
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[2].x, 17999999);
  EXPECT_EQ(points[2].y, -8999999);
}

TEST(WriteDataset, TransformsFromTheLayersCrsAndRoundsAsTheTextImporter) {
  OGRSpatialReference mercator = Epsg(3857);
  OGRSpatialReference lonLat = Epsg(4326);
  std::unique_ptr<OGRCoordinateTransformation> forward(OGRCreateCoordinateTransformation(&lonLat, &mercator));
  // Transform works in place: from here on x and y are metres in EPSG:3857, the input of the first
  // case.
  ASSERT_TRUE(forward);
  double x = 5.11032, y = 52.08897;
  ASSERT_TRUE(forward->Transform(1, &x, &y));
  // Authority order (latitude first) handed in by a caller: the layer still
  // takes x as the longitude.
  OGRSpatialReference authority;
  authority.importFromEPSG(4326);
  authority.SetAxisMappingStrategy(OAMS_AUTHORITY_COMPLIANT);
  struct Case {
    const OGRSpatialReference* srs;
    double x, y;
    std::int64_t expectedX, expectedY;
  };
  // The first case has to come back from metres to the very units it began with. In the others,
  // 4.123455 is 412345.5 units and goes to 412346, its negative to -412346; 4.1234549 is 412345.49
  // and goes down; 0.000005 is half a unit and goes up to 1.
  const std::vector<Case> cases = {
      {&mercator, x, y, 511032, 5208897},
      {&authority, 5.11032, 52.08897, 511032, 5208897},
      {nullptr, 4.123455, -4.123455, 412346, -412346},  // halves away from zero
      {nullptr, 4.1234549, 0.000005, 412345, 1},
  };
  for (const Case& c : cases) {
    MemoryFile out("crs.lmk");
    {
      std::unique_ptr<GDALDataset> dataset(CreateOverlay(out.path()));
      ASSERT_TRUE(dataset);
      OGRLayer* layer = PointLayer(dataset.get(), {"name"}, c.srs);
      ASSERT_TRUE(layer);
      AddFeature(layer, c.x, c.y, {"p"});
    }
    MemoryFile read("crs-read.lmk", out.Bytes());
    std::unique_ptr<GDALDataset> dataset(OpenOverlay(read.path()));
    ASSERT_TRUE(dataset);
    std::vector<LayerPoint> points = ReadPoints(dataset->GetLayer(0));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].x, c.expectedX);
    EXPECT_EQ(points[0].y, c.expectedY);
  }
}

TEST(WriteDataset, BuildsOnTheThreadsOfGdalNumThreads) {
  struct Case {
    const char* setting;  // null: not set
    int threads;          // 0: one per processor
  };
  // "4x" and "many" are no whole numbers, "0" and "-2" are below 1, and all four fall back to 0 as
  // if nothing were set; "1000" is held at 256.
  const Case cases[] = {{nullptr, 0}, {"ALL_CPUS", 0}, {"all_cpus", 0}, {"1", 1},  {"3", 3},    {"256", 256},
                        {"1000", 256}, {"0", 0},       {"-2", 0},       {"", 0},   {"4x", 0},   {"many", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(not set)");
    EXPECT_EQ(BuildThreadsOf(c.setting), c.threads);
    // The setting reaches the builder of a layer made while it holds.
    CPLSetThreadLocalConfigOption("GDAL_NUM_THREADS", c.setting);
    MemoryFile out("threads.lmk");
    std::unique_ptr<GDALDataset> dataset(CreateOverlay(out.path()));
    ASSERT_TRUE(dataset);
    // The layers of a WriteDataset are WriteLayers, so the cast is valid; it is needed to reach
    // the builder.
    auto* layer = static_cast<WriteLayer*>(PointLayer(dataset.get(), {"name"}));
    // Cleared before the assertion, so that a failure here does not leave the setting to later
    // tests on this thread. It also shows that the layer took the value when it was made, not when
    // the overlay is built.
    CPLSetThreadLocalConfigOption("GDAL_NUM_THREADS", nullptr);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->builder().options().threads, c.threads);
    AddFeature(layer, 5.1, 52.1, {"p"});
    // Closing builds the overlay with that many threads and destroys the layer, so `layer` may not
    // be used after this.
    dataset.reset();
    EXPECT_FALSE(out.Bytes().empty());
  }
}

TEST(WriteDataset, RefusesLmqAndAnEmptyOverlay) {
  UseDriver();
  {
    Messages messages;
    MemoryFile out("old.lmq");
    std::unique_ptr<GDALDataset> dataset(CreateOverlay(out.path()));
    // Refused by its name alone, before any layer or point is given.
    EXPECT_FALSE(dataset);
    EXPECT_NE(messages.Of(CE_Failure).find("LMQ is a legacy format"), std::string::npos) << messages.Of(CE_Failure);
  }
  {
    MemoryFile out("empty.lmk", "old bytes");
    Messages messages;
    {
      std::unique_ptr<GDALDataset> dataset(CreateOverlay(out.path()));
      ASSERT_TRUE(dataset);
      OGRLayer* layer = PointLayer(dataset.get(), {"name"});
      ASSERT_TRUE(layer);
      // The layer exists, but its one point is skipped for longitude 200, so the close finds
      // nothing to write and has to leave the old file alone.
      AddFeature(layer, 200, 0, {"out of range"});
    }
    EXPECT_NE(messages.Of(CE_Failure).find("no point to write"), std::string::npos) << messages.Of(CE_Failure);
    EXPECT_EQ(out.Bytes(), "old bytes");
  }
}

// ogr2ogr makes a layer for every layer of its source, as GPX's five: the
// overlay takes the points of the one layer that has them, and the other
// layers' lines are skipped as in any layer; a second layer with points is
// refused, naming both, and nothing is written.
TEST(WriteDataset, TakesThePointsOfOneLayerAndRefusesASecond) {
  struct Layer {
    const char* name;
    int lines;   // line features, given first
    int points;  // then point features
  };
  struct Case {
    const char* what;
    std::vector<Layer> layers;
    bool written;
  };
  const Case cases[] = {
      {"one layer", {{"waypoints", 0, 2}}, true},
      {"GPX waypoints alone",
       {{"waypoints", 0, 2}, {"routes", 0, 0}, {"tracks", 0, 0}, {"route_points", 0, 0}, {"track_points", 0, 0}},
       true},
      {"lines beside the points", {{"waypoints", 0, 0}, {"tracks", 3, 0}, {"track_points", 0, 2}}, true},
      {"points in two layers", {{"waypoints", 0, 2}, {"tracks", 1, 0}, {"track_points", 0, 2}}, false},
  };
  // Holds the bytes of the first case that is written. The later ones must match them, as extra
  // layers and skipped lines may leave no mark on the overlay.
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFile out("layers.lmk", "old bytes");
    Messages messages;
    int lines = 0;
    {
      std::unique_ptr<GDALDataset> dataset(CreateOverlay(out.path()));
      ASSERT_TRUE(dataset);
      // True once an earlier layer has brought points. Lines do not count: a layer with lines
      // alone does not claim the overlay.
      bool taken = false;
      for (const Layer& l : c.layers) {
        OGRLayer* layer = dataset->CreateLayer(l.name, nullptr, l.lines ? wkbMultiLineString : wkbPoint, nullptr);
        ASSERT_TRUE(layer);
        OGRFieldDefn name("name", OFTString);
        ASSERT_EQ(layer->CreateField(&name), OGRERR_NONE);
        // Empty multi-lines are enough, since it is the geometry's type that gets them skipped.
        // `lines` runs on across the layers, because the warning gives the total.
        for (int i = 0; i < l.lines; ++i, ++lines) AddFeature(layer, 0, 0, {"a track"}, new OGRMultiLineString());
        for (int i = 0; i < l.points; ++i) {
          // Built by hand and not with AddFeature, which would fail the test on the refusal
          // expected below.
          OGRFeature feature(layer->GetLayerDefn());
          feature.SetGeometryDirectly(new OGRPoint(5 + i, 52));
          feature.SetField(0, "P");
          // A second layer's points are refused.
          EXPECT_EQ(layer->CreateFeature(&feature), taken ? OGRERR_FAILURE : OGRERR_NONE) << l.name;
        }
        taken = taken || l.points > 0;
      }
      // Layers that bring nothing, and the refused one, still count as layers of the dataset.
      EXPECT_EQ(dataset->GetLayerCount(), static_cast<int>(c.layers.size()));
    }
    std::string errors = messages.Of(CE_Failure);
    if (!c.written) {
      // The layer that came first is the one the message calls taken; tracks, with its line, lies
      // between the two and is not named.
      EXPECT_NE(errors.find("layer \"track_points\" has points as well as layer \"waypoints\""), std::string::npos)
          << errors;
      EXPECT_NE(errors.find("ogr2ogr " + out.path() + " SOURCE waypoints (or track_points)"), std::string::npos)
          << errors;
      EXPECT_EQ(out.Bytes(), "old bytes");
      continue;
    }
    EXPECT_EQ(messages.Count(CE_Failure), 0) << errors;
    if (expected.empty()) expected = out.Bytes();
    EXPECT_TRUE(out.Bytes() == expected);
    // Both sides are booleans: the warning must be there when lines were given, as ": 3 features
    // skipped: not points", and absent when there were none.
    EXPECT_EQ(messages.Of(CE_Warning).find(": " + std::to_string(lines) + " features skipped: not points") !=
                  std::string::npos,
              lines > 0)
        << messages.Of(CE_Warning);
  }
  MemoryFile read("layers-read.lmk", expected);
  std::unique_ptr<GDALDataset> dataset(OpenOverlay(read.path()));
  ASSERT_TRUE(dataset);
  EXPECT_EQ(ReadPoints(dataset->GetLayer(0)).size(), 2u);
}

TEST(WriteDataset, ReplacesAnOverlayOnlyWhenTheNewOneIsCompleteAndKeepsAnIcon) {
  TempDir dir;
  std::string overlay = dir / "pois.lmk";
  std::string icon = dir / "pois.bmp";
  lmk::test::WriteFileBytes(overlay, "the old overlay");
  {
    std::unique_ptr<GDALDataset> dataset(CreateOverlay(overlay));
    ASSERT_TRUE(dataset);
    OGRLayer* layer = PointLayer(dataset.get(), {"name"});
    ASSERT_TRUE(layer);
    AddFeature(layer, 5, 52, {"a"});
    // The point has been accepted, but the file may not change before the dataset closes.
    EXPECT_EQ(lmk::test::ReadFileBytes(overlay), "the old overlay");
  }
  std::string made = lmk::test::ReadFileBytes(overlay);
  EXPECT_EQ(made.substr(0, 1), "\x01");
  // Without an ICON option the fixed icon is written beside the overlay.
  EXPECT_EQ(lmk::test::ReadFileBytes(icon).size(), 382u);
  // The exact list of names also shows that no staged file is left in the folder.
  EXPECT_EQ(lmk::test::ListNames(dir.path()), (std::vector<std::string>{"pois.bmp", "pois.lmk"}));

  // An icon of that name stays as it is; ICON=NO writes none.
  lmk::test::WriteFileBytes(icon, "my own icon");
  std::string other = dir / "other.lmk";
  for (const char* option : {"ICON=YES", "ICON=NO"}) {
    // YES writes to pois.lmk again, where an icon already stands; NO writes to other.lmk, where
    // none does, so that an other.bmp written by mistake would show in the list. Each dataset
    // closes at the end of its turn.
    std::unique_ptr<GDALDataset> dataset(CreateOverlay(std::string(option) == "ICON=YES" ? overlay : other));
    OGRLayer* layer = PointLayer(dataset.get(), {"name"}, nullptr, {option});
    ASSERT_TRUE(layer);
    AddFeature(layer, 5, 52, {"b"});
  }
  EXPECT_EQ(lmk::test::ReadFileBytes(icon), "my own icon");
  // The overlay was replaced, as its point is now "b", while the icon next to it was kept.
  EXPECT_NE(lmk::test::ReadFileBytes(overlay), made);
  EXPECT_EQ(lmk::test::ListNames(dir.path()), (std::vector<std::string>{"other.lmk", "pois.bmp", "pois.lmk"}));
}

// Writes pois.lmk with one point into the folder LMK_WRITE_DIR names (a
// folder of its own without it) and prints GDAL's messages, one a line, for
// the test below, which runs this one in a child process under a fault.
TEST(WriteDatasetChild, WritesAnOverlayAndPrintsTheMessages) {
  TempDir own;
  // In a normal run of the tests the variable is not set, and the test works in its own folder.
  const char* given = std::getenv("LMK_WRITE_DIR");
  const std::string dir = given ? given : own.path();
  const std::string overlay = dir + "/pois.lmk";
  Messages messages;
  {
    std::unique_ptr<GDALDataset> dataset(CreateOverlay(overlay));
    ASSERT_TRUE(dataset);
    OGRLayer* layer = PointLayer(dataset.get(), {"name"});
    ASSERT_TRUE(layer);
    AddFeature(layer, 5, 52, {"a"});
  }
  // The level is printed as a number; CE_Failure is 3, which the parent looks for as "message 3:".
  for (const Messages::Message& m : messages.all()) std::printf("message %d: %s\n", int(m.level), m.text.c_str());
  // Under a fault a failure message is expected. The child does not judge it and still exits with
  // 0; the parent reads the output instead.
  if (std::getenv("LMK_FAULT") == nullptr) {
    EXPECT_EQ(0, messages.Count(CE_Failure)) << messages.Of(CE_Failure);
    EXPECT_EQ(lmk::test::ReadFileBytes(overlay).substr(0, 1), "\x01");
  }
}

#if defined(__linux__)
// When the directory cannot be synced after the overlay took its name, the
// overlay is in place, whole, and the message says so (a failure, as the
// programs report it), never that no overlay was written; the icon follows.
TEST(WriteDataset, ADirectorySyncThatFailsLeavesTheOverlayInPlaceAndSaysSo) {
  // The link to the running program itself: the child is this same test binary with a filter for
  // one test.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The trace has a folder of its own, or it would turn up in the list of names checked at the
  // end.
  TempDir dir, traceDir;
  auto run = [&](const std::string& setting) {
    lmk::test::ChildOptions options;
    options.environment = {"LMK_WRITE_DIR=" + dir.path(), setting};
    lmk::test::ChildProcess child;
    EXPECT_TRUE(child.Start(self, {"--gtest_filter=WriteDatasetChild.*"}, dir.path(), options));
    EXPECT_EQ(0, child.Wait()) << child.output();
    return child.output();
  };
  // Which sync is the directory's: the first after the directory is opened.
  const std::string trace = traceDir / "trace";
  // A first run without a fault records the calls and gives the bytes that the second run has to
  // reproduce.
  run("LMK_FAULT_TRACE=" + trace);
  const std::string clean = lmk::test::ReadFileBytes(dir / "pois.lmk");
  ASSERT_EQ(clean.substr(0, 1), "\x01");
  int syncs = 0, directorySync = 0;
  bool directoryOpen = false;
  std::string calls = lmk::test::ReadFileBytes(trace);
  // Goes through the trace line by line and stops at the sync it looks for. The last line may lack
  // its newline, in which case `at` moves to the end.
  for (std::size_t at = 0; at < calls.size() && directorySync == 0;) {
    std::size_t end = calls.find('\n', at);
    const std::string line = calls.substr(at, end - at);
    at = end == std::string::npos ? calls.size() : end + 1;
    if (line == "open " + dir.path() || line == "open " + dir.path() + "/") directoryOpen = true;
    // `++syncs > 0` always holds: it stands before directoryOpen so that each fsync is counted,
    // also those before the directory is opened. For a file's fsync, the open of the directory and
    // then its fsync, the result is 2.
    if (line.starts_with("fsync ") && ++syncs > 0 && directoryOpen) directorySync = syncs;
  }
  // At least one sync has to come before the directory's, that of the overlay's own data. A 1 or a
  // 0 would mean that the trace was not understood.
  ASSERT_GT(directorySync, 1) << calls;

  // Old contents under the name and no icon: the second run must replace the one and write the
  // other for the checks below to pass.
  lmk::test::WriteFileBytes(dir / "pois.lmk", "the old overlay");
  std::filesystem::remove(dir / "pois.bmp");
  const std::string output = run("LMK_FAULT=fsync:" + std::to_string(directorySync));
  EXPECT_NE(output.find("message 3: " + (dir / "pois.lmk") +
                        ": the overlay is written and in place, but its directory could not be synced: it may "
                        "not survive a power cut\n"),
            std::string::npos)
      << output;
  // The two messages would contradict each other: a caller told that nothing was written might
  // take the old overlay to be still there.
  EXPECT_EQ(output.find("no overlay written"), std::string::npos) << output;
  // The same point gives the same bytes, so this shows an overlay that is whole and not merely
  // present.
  EXPECT_EQ(lmk::test::ReadFileBytes(dir / "pois.lmk"), clean);
  EXPECT_EQ(lmk::test::ReadFileBytes(dir / "pois.bmp").size(), 382u);
  EXPECT_EQ(lmk::test::ListNames(dir.path()), (std::vector<std::string>{"pois.bmp", "pois.lmk"}));
}
#endif

}  // namespace
}  // namespace lmk::ogr::test
