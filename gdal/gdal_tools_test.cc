// The plugin as GIS users meet it: GDAL's own programs (ogrinfo, ogr2ogr)
// and Python's osgeo load ogr_LMK.so from GDAL_DRIVER_PATH, the build's
// plugin folder. A plugin built with the sanitizers cannot load into those
// programs, so the sanitizer build skips these tests.
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "gdal/ogr_test_support.h"
#include "gtest/gtest.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::ogr::test {
namespace {

using lmk::test::ProcessResult;
using lmk::test::TempDir;
using lmk::test::TestPoint;

// An empty result means that the program was not found, which is what REQUIRE_GDAL_PROGRAMS tests
// for.
std::string Which(const std::string& program) { return lmk::test::ProgramOnPath(program); }

// Skips the test where the plugin cannot be loaded by GDAL's programs.
#define REQUIRE_GDAL_PROGRAMS()                                                              \
  do {                                                                                       \
    if (LMK_SANITIZED) {                                                                     \
      GTEST_SKIP() << "a plugin built with the sanitizers cannot load into GDAL's programs, " \
                      "which are built without them";                                        \
    }                                                                                        \
    if (Which("ogrinfo").empty() || Which("ogr2ogr").empty()) {                              \
      GTEST_SKIP() << "ogrinfo and ogr2ogr (Debian package gdal-bin) are not installed";     \
    }                                                                                        \
    setenv("GDAL_DRIVER_PATH", LMK_GDAL_PLUGIN_DIR, 1);                                      \
  } while (0)

// Runs in the test's temporary folder, so the tests can use bare file names both as arguments and
// in the messages they expect. REQUIRE_GDAL_PROGRAMS has to come first, as it sets
// GDAL_DRIVER_PATH.
ProcessResult Tool(const std::string& program, const std::vector<std::string>& args,
                   const TempDir& dir) {
  return lmk::test::RunProcess(Which(program), args, dir.path());
}

// For coordinates written into input files; DegreesArg is the one for command lines.
std::string Degrees(std::int32_t units) { return lmk::test::FormatDegrees(units); }
// A number as one argument of a program: unpadded, as the argument parser of
// GDAL 3.9 and later refuses leading blanks.
std::string DegreesArg(std::int32_t units) {
  // Five decimals are exactly one unit, so no digit is lost: 510000 becomes "5.10000". The longest
  // 32-bit value, "-21474.83648", fits the buffer easily.
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.5f", units * 1e-5);
  return buffer;
}

// What a set of points holds, in any order.
using PointSet = std::multiset<std::tuple<std::int32_t, std::int32_t, std::string, std::string, std::string>>;

// A multiset keeps duplicates, so a point that is written twice or dropped once makes two sets
// differ, while a changed order does not.
PointSet SetOf(const std::vector<TestPoint>& points) {
  PointSet set;
  for (const TestPoint& p : points) set.insert({p.x, p.y, p.name, p.second, p.third});
  return set;
}

// Every point of every layer of a file GDAL reads (GeoJSON, CSV, ...), read
// in this process with GDAL's own drivers.
std::vector<TestPoint> ReadWithGdal(const std::string& path, const std::vector<std::string>& fields) {
  UseDriver();
  std::vector<TestPoint> points;
  std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
  // A file that does not open gives an empty list, and the comparison in the calling test then
  // fails instead of crashing here.
  if (!dataset) return points;
  OGRLayer* layer = dataset->GetLayer(0);
  while (OGRFeature* feature = layer->GetNextFeature()) {
    TestPoint p;
    if (const OGRGeometry* g = feature->GetGeometryRef()) {
      // Rounds rather than truncates: a parsed decimal times 100000 can land just below the whole
      // number, and a plain cast would then be one unit off. The geometry has to be a point, as
      // toPoint does not convert other types.
      p.x = static_cast<std::int32_t>(std::llround(g->toPoint()->getX() * 100000.0));
      p.y = static_cast<std::int32_t>(std::llround(g->toPoint()->getY() * 100000.0));
    }
    // The field names go by position: the first fills `name`, the next `second`, then `third`. A
    // field that the file lacks leaves its string empty.
    std::string* strings[3] = {&p.name, &p.second, &p.third};
    for (std::size_t i = 0; i < fields.size() && i < 3; ++i) {
      int index = feature->GetFieldIndex(fields[i].c_str());
      if (index >= 0) *strings[i] = feature->GetFieldAsString(index);
    }
    points.push_back(p);
    // GetNextFeature hands over ownership, so each feature has to be destroyed here.
    OGRFeature::DestroyFeature(feature);
  }
  return points;
}

// Enough for text between tags, where quotes may stand as they are. It would not do for attribute
// values.
std::string XmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// Escapes only the quote and the backslash; UTF-8 passes through as it is. Control characters
// would make invalid JSON, so the points given to it must have none.
std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Points whose strings are valid UTF-8, as GPX and GeoJSON need them, and
// that POI text carries unchanged (no double quote).
std::vector<TestPoint> Utf8Points(std::size_t count, std::uint64_t seed) {
  std::vector<TestPoint> points = lmk::test::ClusteredPoints(count, seed, 6, 50000, lmk::test::ExtraStrings::kSome);
  // "Stra\xc3\x9f" is split from "e" because a hex escape takes every hex digit that follows, and
  // the "e" would become part of it. The words cover two- and three-byte UTF-8, an apostrophe with
  // a comma, and characters that XML has to escape.
  const char* const kWords[] = {"Caf\xc3\xa9", "\xe4\xb8\xad\xe6\x96\x87", "Stra\xc3\x9f" "e", "it's, a comma",
                                "a & b < c", "plain"};
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The index makes each name unique, so strings swapped between points are noticed. Point 0 is
    // "Caf\xc3\xa9 0" and point 7 is the second word followed by 7.
    points[i].name = std::string(kWords[i % 6]) + " " + std::to_string(i);
    // Only strings that the generator filled are replaced, so the mix of points with and without
    // extra strings stays. The word is one further in the list than the name's, so a second string
    // mistaken for the name shows.
    if (!points[i].second.empty()) points[i].second = std::string(kWords[(i + 1) % 6]);
    if (!points[i].third.empty()) points[i].third = "third " + std::to_string(i);
  }
  return points;
}

// Covers registration: the driver appears in the format list with its capabilities, and loading
// the plugin twice does not register it twice.
TEST(GdalPrograms, FormatsListTheDriverOnceEvenWithTwoCopiesOnThePath) {
  REQUIRE_GDAL_PROGRAMS();
  TempDir dir;
  ProcessResult formats = Tool("ogrinfo", {"--formats"}, dir);
  ASSERT_EQ(formats.status, 0) << formats.output;
  // The first search wants the full line with its capabilities and description; the following ones
  // only the short name, so a second entry counts even if the rest of its line differs.
  auto count = [](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = text.find("LMK -vector- (rw+v): LMK/LMQ POI overlay"); at != std::string::npos;
         at = text.find("LMK -vector-", at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(count(formats.output), 1u) << formats.output;
  // A second copy of the plugin in another folder on the path registers nothing.
  std::string copy = dir / "copy";
  ASSERT_EQ(Tool("mkdir", {copy}, dir).status, 0);
  ASSERT_EQ(Tool("cp", {std::string(LMK_GDAL_PLUGIN_DIR) + "/ogr_LMK.so", copy}, dir).status, 0);
  // The variable is set through env for this one process, so the two-folder path does not leak
  // into later tests. The colon separates the folders, as usual on Unix.
  ProcessResult twice = lmk::test::RunProcess(
      Which("env"), {"GDAL_DRIVER_PATH=" + std::string(LMK_GDAL_PLUGIN_DIR) + ":" + copy, Which("ogrinfo"), "--formats"},
      dir.path());
  EXPECT_EQ(count(twice.output), 1u) << twice.output;
}

// Checks the summary against LmkText's dump of the same bytes, so the expected count and extent do
// not come from the plugin under test.
TEST(GdalPrograms, OgrinfoSummaryGivesTheExampleOverlaysCountAndExtent) {
  REQUIRE_GDAL_PROGRAMS();
  TempDir dir;
  std::string bytes = ExampleOverlay(dir);
  ASSERT_FALSE(bytes.empty());
  std::vector<TestPoint> dump = DumpWithLmkText(bytes, dir);
  lmk::test::WriteFileBytes(dir / "pois.lmk", bytes);
  // With -so, ogrinfo prints the summary without the features. The layer name expected below is
  // the file name without its extension.
  ProcessResult info = Tool("ogrinfo", {"-ro", "-al", "-so", "pois.lmk"}, dir);
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("using driver `LMK' successful"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Layer name: pois\n"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Geometry: Point\n"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Feature Count: " + std::to_string(dump.size()) + "\n"), std::string::npos)
      << info.output;
  // Starts from the first point rather than from zero, which would stretch the box to the origin.
  // The dump must therefore not be empty.
  std::int32_t minX = dump[0].x, maxX = dump[0].x, minY = dump[0].y, maxY = dump[0].y;
  for (const TestPoint& p : dump) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  // ogrinfo prints an extent with six decimals, one more than a unit needs: 511032 is expected as
  // "5.110320".
  auto six = [](std::int32_t v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.6f", v / 100000.0);
    return std::string(text);
  };
  std::string extent = "Extent: (" + six(minX) + ", " + six(minY) + ") - (" + six(maxX) + ", " + six(maxY) + ")";
  EXPECT_NE(info.output.find(extent), std::string::npos) << extent << "\n" << info.output;
  EXPECT_NE(info.output.find("ID[\"EPSG\",4326]"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("name: String"), std::string::npos) << info.output;
}

// Goes from GeoJSON to an overlay and back, both by ogr2ogr, and compares the points as sets, so
// the order in the overlay is left open.
TEST(GdalPrograms, GeoJsonThroughAnOverlayKeepsEveryPointAndString) {
  REQUIRE_GDAL_PROGRAMS();
  TempDir dir;
  std::vector<TestPoint> points = Utf8Points(500, 41);
  // Set after Utf8Points because that helper avoids double quotes for the sake of POI text. This
  // test has no POI text in its path, so a quote and a backslash can be tried.
  points[0].name = "a \"quoted\" name";
  points[1].second = "back\\slash";
  std::string json = "{\"type\":\"FeatureCollection\",\"features\":[\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TestPoint& p = points[i];
    // The separator goes before each feature but the first, as JSON allows no trailing comma.
    json += std::string(i ? ",\n" : "") + "{\"type\":\"Feature\",\"properties\":{\"name\":" + JsonString(p.name) +
            ",\"second\":" + JsonString(p.second) + ",\"third\":" + JsonString(p.third) +
            "},\"geometry\":{\"type\":\"Point\",\"coordinates\":[" + Degrees(p.x) + "," + Degrees(p.y) + "]}}";
  }
  json += "\n]}\n";
  lmk::test::WriteFileBytes(dir / "in.geojson", json);
  ProcessResult to = Tool("ogr2ogr", {"-f", "LMK", "out.lmk", "in.geojson"}, dir);
  ASSERT_EQ(to.status, 0) << to.output;
  ProcessResult back = Tool("ogr2ogr", {"-f", "GeoJSON", "back.geojson", "out.lmk"}, dir);
  ASSERT_EQ(back.status, 0) << back.output;
  // The returned file has to carry the strings under the field names name, second and third, the
  // overlay layer's own.
  EXPECT_EQ(SetOf(ReadWithGdal(dir / "back.geojson", {"name", "second", "third"})), SetOf(points));
}

// Demands equal bytes, not just equal points: for the same points in the same order, ogr2ogr with
// the plugin has to write the file that LmkBuild writes.
TEST(GdalPrograms, CsvAndGpxGiveLmkBuildsBytesForTheSamePoints) {
  REQUIRE_GDAL_PROGRAMS();
  TempDir dir;
  // CSV: bytes as they are (Latin-1 names included), lon/lat columns.
  std::vector<TestPoint> points = lmk::test::UniformWorldPoints(3000, 42, lmk::test::ExtraStrings::kSome);
  std::string csv = "lon,lat,name,second,third\n";
  for (const TestPoint& p : points) {
    csv += Degrees(p.x) + "," + Degrees(p.y) + "," + CsvField(p.name) + "," + CsvField(p.second) + "," +
           CsvField(p.third) + "\n";
  }
  lmk::test::WriteFileBytes(dir / "in.csv", csv);
  // The reference is built from POI text of the same points in the same order, which keeps the
  // comparison independent of the CSV reader.
  std::string expected = BuildWithLmkBuild(lmk::test::PoiText(points), dir);
  ASSERT_FALSE(expected.empty());
  // The first round names the driver with -f; the second leaves the choice to the .lmk extension
  // and also writes over the file of the first.
  for (bool byExtension : {false, true}) {
    // The two open options tell GDAL's CSV driver which columns hold the coordinates. Without them
    // the rows would have no point geometry from lon and lat.
    std::vector<std::string> args = {"out.lmk", "in.csv", "-oo", "X_POSSIBLE_NAMES=lon", "-oo", "Y_POSSIBLE_NAMES=lat"};
    if (!byExtension) args.insert(args.begin(), {"-f", "LMK"});
    ProcessResult run = Tool("ogr2ogr", args, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(lmk::test::ReadFileBytes(dir / "out.lmk") == expected) << "by extension: " << byExtension;
  }

  // GPX waypoints: name, comment and description as the three strings. GPX
  // always has five layers; the four without points add nothing.
  std::vector<TestPoint> waypoints = Utf8Points(800, 43);
  std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  // `gpx` is left without its closing tag: only the written copy gets one, so the track can be
  // appended to the same text further down.
  for (const TestPoint& p : waypoints) {
    gpx += "<wpt lat=\"" + Degrees(p.y) + "\" lon=\"" + Degrees(p.x) + "\"><name>" + XmlText(p.name) +
           "</name><cmt>" + XmlText(p.second) + "</cmt><desc>" + XmlText(p.third) + "</desc></wpt>\n";
  }
  lmk::test::WriteFileBytes(dir / "in.gpx", gpx + "</gpx>\n");
  std::string gpxExpected = BuildWithLmkBuild(lmk::test::PoiText(waypoints), dir);
  ASSERT_FALSE(gpxExpected.empty());
  // cmt and desc do not bear the names second and third, so they have to be assigned by layer
  // creation options. The name needs none.
  const std::vector<std::string> fields = {"-lco", "SECOND_FIELD=cmt", "-lco", "THIRD_FIELD=desc"};
  auto ogr2ogr = [&](std::vector<std::string> args) {
    // `args` is a copy, so putting the shared options in front does not touch the caller's list.
    args.insert(args.begin(), fields.begin(), fields.end());
    return Tool("ogr2ogr", args, dir);
  };
  ProcessResult run = ogr2ogr({"-f", "LMK", "wpt.lmk", "in.gpx"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(lmk::test::ReadFileBytes(dir / "wpt.lmk") == gpxExpected);

  // With a track its points are a second layer of points: refused with the
  // layers named, and the overlay that was there stays. Named, the
  // waypoints alone convert.
  gpx += "<trk><name>a track</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>\n</gpx>\n";
  lmk::test::WriteFileBytes(dir / "track.gpx", gpx);
  // wpt.lmk still holds the result of the run before, and comparing it with gpxExpected afterwards
  // shows that the refused run did not touch it.
  ProcessResult all = ogr2ogr({"wpt.lmk", "track.gpx"});
  EXPECT_NE(all.status, 0);
  EXPECT_NE(all.output.find("layer \"track_points\" has points as well as layer \"waypoints\". Name the one "
                            "source layer to convert after the source: ogr2ogr wpt.lmk SOURCE waypoints (or "
                            "track_points)"),
            std::string::npos)
      << all.output;
  EXPECT_TRUE(lmk::test::ReadFileBytes(dir / "wpt.lmk") == gpxExpected);
  // Naming the source layer leaves the track points out, so the bytes must equal those of the file
  // without a track.
  ProcessResult named = ogr2ogr({"named.lmk", "track.gpx", "waypoints"});
  ASSERT_EQ(named.status, 0) << named.output;
  EXPECT_TRUE(lmk::test::ReadFileBytes(dir / "named.lmk") == gpxExpected);
}

// Walks one overlay through append, a second append, a refused update and an overwrite. Each step
// starts from the file the previous one left, so their order matters.
TEST(GdalPrograms, AppendAddsPointsAsLmkBuildWouldAndOverwriteReplaces) {
  REQUIRE_GDAL_PROGRAMS();
  TempDir dir;
  std::vector<TestPoint> old = lmk::test::UniformWorldPoints(300, 45, lmk::test::ExtraStrings::kSome);
  std::string made = BuildWithLmkBuild(lmk::test::PoiText(old), dir);
  ASSERT_FALSE(made.empty());
  lmk::test::WriteFileBytes(dir / "out.lmk", made);
  // LmkText's dump of the overlay, which LmkBuild reads back.
  ASSERT_EQ(lmk::test::RunProcess(lmk::test::LmkTextPath(), {"out.lmk", "dump.asc"}, dir.path()).status, 0);
  // The expected files are built from this dump followed by the new points, not from `old`, so the
  // existing points enter in the order in which the overlay gives them.
  std::string dump = lmk::test::ReadFileBytes(dir / "dump.asc");
  ASSERT_FALSE(dump.empty());

  // New points in a CSV of another layer name, bytes as they are.
  std::vector<TestPoint> more = lmk::test::UniformWorldPoints(40, 46, lmk::test::ExtraStrings::kSome);
  std::string csv = "lon,lat,name,second,third\n";
  for (const TestPoint& p : more) {
    csv += Degrees(p.x) + "," + Degrees(p.y) + "," + CsvField(p.name) + "," + CsvField(p.second) + "," +
           CsvField(p.third) + "\n";
  }
  lmk::test::WriteFileBytes(dir / "more.csv", csv);
  auto ogr2ogr = [&](std::vector<std::string> head) {
    // The source and its options come after `head`, which ends in the target, as ogr2ogr expects
    // the target before the source.
    for (const char* a : {"more.csv", "-oo", "X_POSSIBLE_NAMES=lon", "-oo", "Y_POSSIBLE_NAMES=lat"}) head.push_back(a);
    return Tool("ogr2ogr", head, dir);
  };

  ProcessResult append = ogr2ogr({"-append", "out.lmk"});
  ASSERT_EQ(append.status, 0) << append.output;
  std::string once = BuildWithLmkBuild(dump + lmk::test::PoiText(more), dir);
  ASSERT_FALSE(once.empty());
  EXPECT_TRUE(lmk::test::ReadFileBytes(dir / "out.lmk") == once);
  EXPECT_FALSE(lmk::test::FileExists(dir / "out.bmp"));  // an icon is left as it is: none

  // Appends the same CSV again. Nothing is merged: the 40 new points are expected twice, which is
  // why PoiText(more) is added two times below.
  ProcessResult twice = ogr2ogr({"-update", "-append", "out.lmk"});
  ASSERT_EQ(twice.status, 0) << twice.output;
  std::string expected = BuildWithLmkBuild(dump + lmk::test::PoiText(more) + lmk::test::PoiText(more), dir);
  EXPECT_TRUE(lmk::test::ReadFileBytes(dir / "out.lmk") == expected);

  // -update alone would add a second layer, which an overlay has not:
  // ogr2ogr says to append or overwrite, and the file stays.
  ProcessResult update = ogr2ogr({"-update", "out.lmk"});
  EXPECT_NE(update.status, 0);
  EXPECT_NE(update.output.find("Consider using -append, or -overwrite"), std::string::npos) << update.output;
  EXPECT_TRUE(lmk::test::ReadFileBytes(dir / "out.lmk") == expected);

  // Only the CSV's points may remain, so the expected file is built without the dump.
  ProcessResult overwrite = ogr2ogr({"-overwrite", "out.lmk"});
  ASSERT_EQ(overwrite.status, 0) << overwrite.output;
  EXPECT_TRUE(lmk::test::ReadFileBytes(dir / "out.lmk") == BuildWithLmkBuild(lmk::test::PoiText(more), dir));

  // LMQ: read, never written, in update mode too.
  std::string lmq = std::string("\x01\x0d", 2) + lmk::test::Le32(51234) + lmk::test::Le32(521234) +
                    std::string("Caf\xe9\0", 5);
  lmk::test::WriteFileBytes(dir / "old.lmq", lmq);
  ProcessResult toLmq = ogr2ogr({"-append", "old.lmq"});
  EXPECT_NE(toLmq.status, 0);
  EXPECT_NE(toLmq.output.find("old.lmq: cannot add a point: LMQ is a legacy format that can be read but not changed"),
            std::string::npos)
      << toLmq.output;
  // Compares the whole content, as a refused append must not leave even a partly changed file
  // behind.
  EXPECT_EQ(lmk::test::ReadFileBytes(dir / "old.lmq"), lmq);
  // Creating a new LMQ file is refused with another message than changing an old one, and must
  // leave no empty file.
  ProcessResult newLmq = ogr2ogr({"new.lmq"});
  EXPECT_NE(newLmq.status, 0);
  EXPECT_NE(newLmq.output.find("LMQ is a legacy format that can be read but not written"), std::string::npos)
      << newLmq.output;
  EXPECT_FALSE(lmk::test::FileExists(dir / "new.lmq"));
}

// The points of an ogr2ogr CSV dump (X, Y first), as units.
std::multiset<std::pair<std::int32_t, std::int32_t>> CsvPoints(const std::string& csv) {
  // Only lines that begin with two numbers count, so a message among the output is ignored. The
  // multiset keeps points that share coordinates apart.
  std::multiset<std::pair<std::int32_t, std::int32_t>> points;
  std::stringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    double x = 0, y = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf", &x, &y) == 2) {
      points.insert({static_cast<std::int32_t>(std::llround(x * 100000.0)),
                     static_cast<std::int32_t>(std::llround(y * 100000.0))});
    }
  }
  return points;
}

// Compares -spat with a plain loop over LmkText's dump. The points lie in clusters, so boxes
// between two of them range from nearly empty to crowded.
TEST(GdalPrograms, SpatFilterEqualsAClosedBoxFilterOfLmkTextsDump) {
  REQUIRE_GDAL_PROGRAMS();
  TempDir dir;
  std::vector<TestPoint> points = lmk::test::ClusteredPoints(20000, 44, 8, 100000);
  std::string bytes = BuildWithLmkBuild(lmk::test::PoiText(points), dir);
  ASSERT_FALSE(bytes.empty());
  std::vector<TestPoint> dump = DumpWithLmkText(bytes, dir);
  lmk::test::WriteFileBytes(dir / "c.lmk", bytes);
  Random random(7);
  // Corners are taken from points that exist, so every box has points exactly on its edges, where
  // an open and a closed comparison differ.
  auto pick = [&]() -> const TestPoint& { return dump[random.Below(dump.size())]; };
  for (int round = 0; round < 8; ++round) {
    const TestPoint& a = pick();
    const TestPoint& b = pick();
    // The two points come in any order, so west and south are the smaller values; a box with its
    // sides swapped would match nothing.
    std::int32_t west = std::min(a.x, b.x), east = std::max(a.x, b.x);
    std::int32_t south = std::min(a.y, b.y), north = std::max(a.y, b.y);
    // Odd rounds use a box of 20000 units, or 0.2 degree, with `a` as its southeast corner. For a
    // at 510000, 5210000 it runs from 490000 to 510000 and from 5210000 to 5230000.
    if (round % 2 == 1) west = a.x - 20000, east = a.x, south = a.y, north = a.y + 20000;  // a point on two edges
    // AS_XY puts the coordinates in the first two columns, where CsvPoints looks for them, and
    // /vsistdout/ sends the CSV to the output that is captured. -spat takes west, south, east,
    // north.
    ProcessResult run = Tool("ogr2ogr", {"-f", "CSV", "/vsistdout/", "c.lmk", "-lco", "GEOMETRY=AS_XY", "-spat",
                                         DegreesArg(west), DegreesArg(south), DegreesArg(east), DegreesArg(north)},
                             dir);
    ASSERT_EQ(run.status, 0) << run.output;
    std::multiset<std::pair<std::int32_t, std::int32_t>> expected;
    for (const TestPoint& p : dump) {
      // All four comparisons include the edge. At least one point is expected in each round, since
      // `a` itself lies on the border.
      if (west <= p.x && p.x <= east && south <= p.y && p.y <= north) expected.insert({p.x, p.y});
    }
    EXPECT_EQ(CsvPoints(run.output), expected) << "box " << west << " " << south << " " << east << " " << north;
  }
}

std::string Le32(std::int32_t v) { return lmk::test::Le32(v); }

// Reads two legacy records that differ in scale and encoding, then three kinds of damage in an
// overlay.
TEST(GdalPrograms, LmqScalesCp1252StringsAndDamagedFiles) {
  REQUIRE_GDAL_PROGRAMS();
  TempDir dir;
  // A type 1 record (1e-4 degree) with a CP1252 name, a type 11 record
  // (1e-5 degree) with a UTF-8 one.
  std::string lmq = std::string("\x01\x0d", 2) + Le32(51234) + Le32(521234) + std::string("Caf\xe9\0", 5) +
        std::string("\x0b\x0b", 2) + Le32(51234) + Le32(5212345) + std::string("\xc3\xa9\0", 3);
  // Both records store x as 51234. At 1e-4 degree that is 5.1234, at 1e-5 degree 0.51234, so a
  // scale mixed up between the types shows in the output. The strings were given explicit lengths
  // to keep their closing zero byte.
  lmk::test::WriteFileBytes(dir / "old.lmq", lmq);
  ProcessResult json = Tool("ogr2ogr", {"-f", "GeoJSON", "/vsistdout/", "old.lmq"}, dir);
  ASSERT_EQ(json.status, 0) << json.output;
  // Without blanks, as newer GDALs write GeoJSON more compactly.
  std::string compact = json.output;
  std::erase(compact, ' ');
  // The single byte e9 has to come out as the two bytes c3 a9, while the name that was UTF-8
  // already must not be converted a second time.
  EXPECT_NE(compact.find("\"name\":\"Caf\xc3\xa9\""), std::string::npos) << json.output;
  EXPECT_NE(compact.find("[5.1234,52.1234]"), std::string::npos) << json.output;
  EXPECT_NE(compact.find("\"name\":\"\xc3\xa9\""), std::string::npos) << json.output;
  EXPECT_NE(compact.find("[0.51234,52.12345]"), std::string::npos) << json.output;

  // A damaged overlay: its points up to the damage, and a warning with the
  // offset.
  std::string bytes = ExampleOverlay(dir);
  // Makes sure that the bytes changed below lie within the file.
  ASSERT_GT(bytes.size(), 100u);
  // A type above 3, a size past its area, a file cut short.
  for (int damage = 0; damage < 3; ++damage) {
    std::string damaged = bytes;
    // Each round starts from a fresh copy and damages it in one way only, so the warning can be
    // traced to that damage.
    if (damage == 0) damaged[21] = static_cast<char>(0x7f);
    if (damage == 1) damaged[25] = static_cast<char>(0x7f);
    if (damage == 2) damaged.resize(damaged.size() - 3);
    lmk::test::WriteFileBytes(dir / "damaged.lmk", damaged);
    ProcessResult info = Tool("ogrinfo", {"-ro", "-al", "damaged.lmk"}, dir);
    // Any status below 128 passes: what is pinned down is the warning and its offset, not whether
    // ogrinfo calls the run a success.
    EXPECT_LT(info.status, 128) << info.output;
    EXPECT_NE(info.output.find("Warning 1: damaged.lmk: damaged overlay"), std::string::npos)
        << damage << "\n" << info.output;
    EXPECT_NE(info.output.find(" at offset "), std::string::npos) << info.output;
  }
}

// Opens the overlay through the Python bindings and reads it under a spatial filter.
TEST(GdalPrograms, PythonReadsAnOverlay) {
  REQUIRE_GDAL_PROGRAMS();
  TempDir dir;
  // A trial import decides whether the test can run. It uses the same fixed interpreter as the
  // test proper, since another python3 on the path might have other packages.
  if (lmk::test::RunProcess("/usr/bin/python3", {"-c", "from osgeo import ogr"}, dir.path()).status != 0) {
    GTEST_SKIP() << "/usr/bin/python3 has no osgeo (Debian package python3-gdal)";
  }
  std::string bytes = ExampleOverlay(dir);
  lmk::test::WriteFileBytes(dir / "pois.lmk", bytes);
  // The count is asked for before the features are read, both under the same filter, so the two
  // ways of applying it must agree. The expected text is compared whole, so an extra line of
  // output fails the test as well.
  ProcessResult run = lmk::test::RunProcess(
      "/usr/bin/python3",
      {"-c",
       "from osgeo import ogr\n"
       "ogr.UseExceptions()\n"
       "dataset = ogr.Open('pois.lmk')\n"
       "layer = dataset.GetLayer(0)\n"
       "layer.SetSpatialFilterRect(5.11, 52.088, 5.111, 52.089)\n"
       "print(layer.GetFeatureCount(), [(f['name'], f.GetGeometryRef().GetX()) for f in layer])\n"},
      dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  // Parking Springweg lies on the box's southern edge: inside.
  EXPECT_EQ(run.output, "2 [('Parking Springweg', 5.1102), ('Dom Tower', 5.11032)]\n");
}

// Checks both sides of recognition by content: an overlay with a foreign extension is found, and
// files of other formats are not claimed.
TEST(GdalPrograms, AnOverlayOfAnotherNameOpensByContentAndOtherFormatsKeepTheirDrivers) {
  REQUIRE_GDAL_PROGRAMS();
  TempDir dir;
  lmk::test::WriteFileBytes(dir / "in.csv", "lon,lat,name\n5.1,52.1,A\n5.2,52.2,B\n");
  // The extension .dat says nothing about the format, so -f is needed for writing, and ogrinfo can
  // find the driver only by the content.
  ProcessResult made = Tool("ogr2ogr", {"-f", "LMK", "out.dat", "in.csv", "-oo", "X_POSSIBLE_NAMES=lon", "-oo",
                                        "Y_POSSIBLE_NAMES=lat"},
                            dir);
  ASSERT_EQ(made.status, 0) << made.output;
  // Made from the same CSV to have a binary file of another format beside the text one.
  ASSERT_EQ(Tool("ogr2ogr", {"-f", "GPKG", "in.gpkg", "in.csv"}, dir).status, 0);
  ProcessResult info = Tool("ogrinfo", {"-ro", "-al", "-so", "out.dat"}, dir);
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("using driver `LMK' successful"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Feature Count: 2\n"), std::string::npos) << info.output;
  // Other formats still go to their own drivers with the plugin loaded.
  for (auto [file, driver] : {std::pair{"in.csv", "CSV"}, std::pair{"in.gpkg", "GPKG"}}) {
    // No driver is named here, so GDAL chooses among all that are registered, the plugin's
    // included.
    ProcessResult other = Tool("ogrinfo", {"-ro", "-so", file}, dir);
    EXPECT_EQ(other.status, 0) << other.output;
    EXPECT_NE(other.output.find(std::string("using driver `") + driver + "' successful"), std::string::npos)
        << other.output;
  }
  // Stands after the checks that need no Python, so these run even where the bindings are missing
  // and the rest is skipped.
  if (lmk::test::RunProcess("/usr/bin/python3", {"-c", "from osgeo import gdal"}, dir.path()).status != 0) {
    GTEST_SKIP() << "/usr/bin/python3 has no osgeo (Debian package python3-gdal)";
  }
  // GDALOpenEx with LMK as the one allowed driver, as ogrinfo -if does:
  // the overlay opens, the CSV and the GeoPackage do not.
  ProcessResult named = lmk::test::RunProcess(
      "/usr/bin/python3",
      {"-c",
       "from osgeo import gdal\n"
       "for name in ['out.dat', 'in.csv', 'in.gpkg']:\n"
       "    d = gdal.OpenEx(name, gdal.OF_VECTOR, allowed_drivers=['LMK'])\n"
       "    print(name, d.GetDriver().ShortName if d else None, d.GetLayer(0).GetFeatureCount() if d else '')\n"},
      dir.path());
  EXPECT_EQ(named.status, 0) << named.output;
  // A refused file gives None and an empty count. Python's print puts a blank between the two,
  // hence the blank before each line end. The text is searched for, not compared whole, as GDAL
  // may print messages of its own.
  EXPECT_NE(named.output.find("out.dat LMK 2\nin.csv None \nin.gpkg None \n"), std::string::npos) << named.output;
}

// Follows multipoints through both ways into an overlay, a new file and an append, with the same
// source.
TEST(GdalPrograms, MultiPointsOfGeoJsonGiveAPointEachWrittenOrAppended) {
  REQUIRE_GDAL_PROGRAMS();
  TempDir dir;
  // The four features are a multipoint of one, one of three whose second member has a height, an
  // empty one, and a plain point. They should give 1 + 3 + 0 + 1 = 5 points.
  lmk::test::WriteFileBytes(
      dir / "in.geojson",
      "{\"type\":\"FeatureCollection\",\"features\":[\n"
      "{\"type\":\"Feature\",\"properties\":{\"name\":\"one\"},\"geometry\":{\"type\":\"MultiPoint\","
      "\"coordinates\":[[5.1,52.1]]}},\n"
      "{\"type\":\"Feature\",\"properties\":{\"name\":\"three\",\"second\":\"s\"},\"geometry\":{\"type\":"
      "\"MultiPoint\",\"coordinates\":[[5.2,52.2],[5.3,52.3,7.5],[5.4,52.4]]}},\n"
      "{\"type\":\"Feature\",\"properties\":{\"name\":\"none\"},\"geometry\":{\"type\":\"MultiPoint\","
      "\"coordinates\":[]}},\n"
      "{\"type\":\"Feature\",\"properties\":{\"name\":\"plain\"},\"geometry\":{\"type\":\"Point\","
      "\"coordinates\":[5.5,52.5]}}\n]}\n");
  ProcessResult run = Tool("ogr2ogr", {"-f", "LMK", "out.lmk", "in.geojson"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  // The number is the position in the source, counted from 1 with skipped features included, so
  // the empty multipoint is feature 3.
  EXPECT_NE(run.output.find("feature 3 skipped: the multipoint is empty"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("1 features skipped: empty points"), std::string::npos) << run.output;
  std::vector<TestPoint> dump = DumpWithLmkText(lmk::test::ReadFileBytes(dir / "out.lmk"), dir);
  // The three members share both strings, and the height 7.5 leaves no trace in the point at
  // 530000, 5230000.
  EXPECT_EQ(SetOf(dump), (PointSet{{510000, 5210000, "one", "", ""},
                                   {520000, 5220000, "three", "s", ""},
                                   {530000, 5230000, "three", "s", ""},
                                   {540000, 5240000, "three", "s", ""},
                                   {550000, 5250000, "plain", "", ""}}));

  // Appended, they give the same points and warnings, their names from the
  // dataset's field list.
  ProcessResult append = Tool("ogr2ogr", {"-append", "-doo", "NAME_FIELD=second,name", "out.lmk", "in.geojson"}, dir);
  ASSERT_EQ(append.status, 0) << append.output;
  // The warning names the layer of the overlay, "out", not the one of the source. The count at the
  // end names the file instead.
  EXPECT_NE(append.output.find("layer out, feature 3 skipped: the multipoint is empty"), std::string::npos)
      << append.output;
  EXPECT_NE(append.output.find("out.lmk: 1 features skipped: empty points"), std::string::npos) << append.output;
  std::vector<TestPoint> appended = DumpWithLmkText(lmk::test::ReadFileBytes(dir / "out.lmk"), dir);
  // The appended file holds the old five points and five more. "one" and "plain" occur twice, as
  // they have no text in `second` and fall back to `name`; the other three are now called "s".
  PointSet expected = SetOf(dump);
  for (const TestPoint& p : std::vector<TestPoint>{{510000, 5210000, "one", "", ""},
                                                   {520000, 5220000, "s", "", ""},
                                                   {530000, 5230000, "s", "", ""},
                                                   {540000, 5240000, "s", "", ""},
                                                   {550000, 5250000, "plain", "", ""}}) {
    expected.insert({p.x, p.y, p.name, p.second, p.third});
  }
  EXPECT_EQ(SetOf(appended), expected);
}

// Exercises string places that are partly fields and partly keys in other_tags, with lists that
// are tried from left to right.
TEST(GdalPrograms, NameFieldListOverOsmPointsTakesTheFirstTagThatIsThere) {
  REQUIRE_GDAL_PROGRAMS();
  TempDir dir;
  // An absolute path, because the program runs in the temporary folder and not in the source tree.
  const std::string osm = std::string(LMK_SOURCE_DIR) + "/gdal/testdata/utrecht_points.osm";
  // The layer is named because the OSM driver offers several. A node with both name and name:en
  // takes the former; one with neither falls back to ref, and without that its name stays empty.
  ProcessResult run = Tool("ogr2ogr", {"-f", "LMK", "osm.lmk", osm, "points", "-lco", "NAME_FIELD=name,name:en,ref",
                                       "-lco", "SECOND_FIELD=amenity,railway"},
                           dir);
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<TestPoint> dump = DumpWithLmkText(lmk::test::ReadFileBytes(dir / "osm.lmk"), dir);
  // The OSM driver leaves out the node without tags.
  EXPECT_EQ(SetOf(dump), (PointSet{
                             {512140, 5209070, "Domtoren", "", ""},                        // name before name:en
                             {511000, 5208940, "Central Station", "station", ""},          // name:en before ref
                             {511900, 5208600, "TS-17", "fuel", ""},                       // ref alone
                             {512300, 5209200, "Caf\xc3\xa9 \"De Zaak\"", "cafe", ""},
                             {511750, 5209310, "Pizza, Pasta & More", "restaurant", ""},  // a comma in a tag
                             {512500, 5208750, "", "atm", ""},                             // none of them
                             {511400, 5209500, "Back\\slash \"P3\", => Garage", "parking", ""},
                             {512050, 5208850, "Apotheek Oudegracht", "pharmacy", ""},
                             {512680, 5209120, "B9", "bench", ""},                         // name:en empty
                             {511550, 5208990, "Bibliotheek Neude", "library", ""},
                             {512220, 5208680, "", "toilets", ""},
                             {511990, 5209400, "3511 AB", "post_box", ""},
                         }));
}

}  // namespace
}  // namespace lmk::ogr::test
