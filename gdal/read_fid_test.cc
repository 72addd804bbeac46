// What the driver reads of what others give it: FIDs that are exactly the
// point records of the reading, damaged overlays read up to the damage as
// LmkText reads them, and only regular files.
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gdal/ogr_test_support.h"
#include "gtest/gtest.h"
#include "lmk/byte_source.h"
#include "lmk/overlay.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace lmk::ogr::test {
namespace {

using lmk::test::Le32;
using lmk::test::TempDir;

// A type 2 record whose size field counts all of it: 1 type byte, 4 of size, 8 of coordinates, the
// name and its NUL. A one-letter name gives 15 bytes.
std::string Point2(std::int32_t x, std::int32_t y, const std::string& name) {
  return '\2' + Le32(static_cast<std::int32_t>(14 + name.size())) + Le32(x) + Le32(y) + name + '\0';
}
// Three NULs instead of one make the fixed part 16 bytes; the third string is always empty. With
// "bc" and "" the record has 18 bytes.
std::string Point3(std::int32_t x, std::int32_t y, const std::string& a, const std::string& b) {
  return '\3' + Le32(static_cast<std::int32_t>(16 + a.size() + b.size())) + Le32(x) + Le32(y) + a + '\0' + b +
         '\0' + '\0';
}
// An area record, its edges stored as east, north, west, south. The fixed part is 21 bytes (type,
// size, four edges), and the size field takes in the contents, which is what lets areas nest.
std::string Root(std::int32_t east, std::int32_t north, std::int32_t west, std::int32_t south,
                 const std::string& contents) {
  return '\1' + Le32(static_cast<std::int32_t>(21 + contents.size())) + Le32(east) + Le32(north) + Le32(west) +
         Le32(south) + contents;
}

std::vector<LayerPoint> ReadAll(OGRLayer* layer, double perDegree) {
  layer->ResetReading();
  return ReadPoints(layer, perDegree);
}

LayerPoint AsPoint(OGRFeature* f, double perDegree) {
  LayerPoint p;
  p.fid = f->GetFID();
  // Rounds degrees back to the file's whole units, so that points compare as integers; truncation
  // could land one unit off.
  p.x = std::llround(f->GetGeometryRef()->toPoint()->getX() * perDegree);
  p.y = std::llround(f->GetGeometryRef()->toPoint()->getY() * perDegree);
  p.name = f->GetFieldAsString(0);
  p.second = f->GetFieldAsString(1);
  p.third = f->GetFieldAsString(2);
  p.secondSet = f->IsFieldSetAndNotNull(1);
  return p;
}

TEST(ReadFid, GetFeatureGivesAFeatureExactlyAtTheReadingsFids) {
  TempDir dir;
  std::string example = ExampleOverlay(dir);
  ASSERT_FALSE(example.empty());
  std::string many;
  // Names of 0 to 8 letters make records of 14 to 22 bytes, so the offsets follow no even step.
  for (int i = 0; i < 3000; ++i) many += Point2(i, 2 * i, std::string(static_cast<std::size_t>(i % 9), 'f'));
  std::string flat = Root(3001, 6001, 0, 0, many);
  std::string small = Root(200, 200, 0, 0, Point2(10, 20, "") + Point3(30, 40, "bc", ""));
  ASSERT_EQ(small.size(), 53u);
  std::string lmq;
  for (int i = 0; i < 2000; ++i) {
    std::string body = Le32(i) + Le32(-i) + std::string(static_cast<std::size_t>(i % 13), 'q') + '\0';
    int type = i % 4 == 0 ? 1 : 11;
    // The low four bits hold the type, the high four the bits of the body size above its low
    // eight, which go into the next byte. The size leaves out these two bytes: i = 13 has an empty
    // name and a 9-byte body, so its head is 0x0B 0x09.
    lmq += static_cast<char>(type | static_cast<int>(body.size() >> 8 << 4));
    lmq += static_cast<char>(body.size() & 0xFF);
    lmq += body;
    // The length is given because the literal starts with a NUL. The offset of this record must
    // give no feature.
    if (i % 50 == 0) lmq += std::string("\x00\x03xyz", 5);  // deleted
  }
  struct Case {
    const char* name;
    std::string bytes;
    double perDegree;
  };
  const std::vector<Case> cases = {
      {"example.lmk", example, 1e5},
      {"flat.lmk", flat, 1e5},
      {"small.lmk", small, 1e5},
      {"old.lmq", lmq, 1e6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file(c.name, c.bytes);
    std::unique_ptr<GDALDataset> dataset(OpenOverlay(file.path()));
    ASSERT_TRUE(dataset);
    OGRLayer* layer = dataset->GetLayer(0);
    std::map<GIntBig, LayerPoint> byFid;
    for (const LayerPoint& p : ReadAll(layer, c.perDegree)) byFid[p.fid] = p;
    ASSERT_FALSE(byFid.empty());
    std::size_t found = 0;
    // Asks for each offset, with one before the file and the one at its end, so places inside a
    // record are tried as well.
    for (GIntBig fid = -1; fid <= static_cast<GIntBig>(c.bytes.size()); ++fid) {
      std::unique_ptr<OGRFeature> f(layer->GetFeature(fid));
      auto it = byFid.find(fid);
      ASSERT_EQ(f != nullptr, it != byFid.end()) << "FID " << fid;
      if (!f) continue;
      ++found;
      EXPECT_EQ(AsPoint(f.get(), c.perDegree), it->second) << "FID " << fid;
    }
    EXPECT_EQ(found, byFid.size());
  }
}

// LmkText's points of `bytes` as the library walks them: FID, x and y.
std::vector<std::array<std::int64_t, 3>> FlatReading(const std::string& bytes) {
  MemorySource source(bytes);
  std::vector<std::array<std::int64_t, 3>> points;
  for (const OverlayPoint& p : OpenOverlay(source, lmk::OverlayKind::kLmk)) points.push_back({p.offset, p.x, p.y});
  return points;
}

TEST(ReadFid, EveryTruncationGivesLmkTextsPointsWithOneWarning) {
  TempDir dir;
  std::string example = ExampleOverlay(dir);
  ASSERT_GT(example.size(), 100u);
  // Stops one byte short of the whole file, so every cut but the empty one leaves an incomplete
  // root.
  for (std::size_t n = 0; n < example.size(); ++n) {
    SCOPED_TRACE(n);
    std::string cut = example.substr(0, n);
    MemoryFile file("cut.lmk", cut);
    Messages messages;
    std::unique_ptr<GDALDataset> dataset(OpenOverlay(file.path()));
    // Only a root head cut short leaves nothing to read.
    bool headCut = n > 0 && n < 21;
    ASSERT_EQ(dataset == nullptr, headCut) << messages.Of(CE_Failure);
    if (!dataset) {
      EXPECT_NE(messages.Of(CE_Failure).find("offset 0"), std::string::npos);
      continue;
    }
    OGRLayer* layer = dataset->GetLayer(0);
    std::vector<std::array<std::int64_t, 3>> expected = FlatReading(cut);
    std::vector<std::array<std::int64_t, 3>> got;
    for (const LayerPoint& p : ReadAll(layer, 1e5)) got.push_back({p.fid, p.x, p.y});
    ASSERT_EQ(got, expected);
    EXPECT_EQ(layer->GetFeatureCount(TRUE), static_cast<GIntBig>(expected.size()));
    bool damaged = n > 0;
    EXPECT_EQ(layer->GetFeatureCount(FALSE), damaged ? -1 : 0);
    EXPECT_EQ(layer->TestCapability(OLCFastFeatureCount) != 0, !damaged);
    // The fast extent needs a root whose size equals the file's, which neither a cut nor an empty
    // file has.
    EXPECT_EQ(layer->TestCapability(OLCFastGetExtent) != 0, false);
    OGREnvelope extent;
    EXPECT_EQ(layer->GetExtent(&extent, FALSE), OGRERR_FAILURE);
    if (!expected.empty()) {
      ASSERT_EQ(layer->GetExtent(&extent, TRUE), OGRERR_NONE);
      OGREnvelope bounds;
      for (const auto& p : expected) bounds.Merge(p[1] / 1e5, p[2] / 1e5);
      EXPECT_TRUE(extent == bounds);
    }
    if (!expected.empty()) {
      std::unique_ptr<OGRFeature> last(layer->GetFeature(expected.back()[0]));
      EXPECT_TRUE(last);
    }
    // Under a filter the points inside it, read flat.
    layer->SetSpatialFilterRect(5.0, 52.0, 5.2, 52.2);
    std::size_t inside = 0;
    // The filter's edges in units of 1e-5 degree, both ends included: 5.2 degrees is 520000.
    for (const auto& p : expected) inside += p[1] >= 500000 && p[1] <= 520000 && p[2] >= 5200000 && p[2] <= 5220000;
    EXPECT_EQ(ReadAll(layer, 1e5).size(), inside);
    EXPECT_EQ(layer->GetFeatureCount(TRUE), static_cast<GIntBig>(inside));
    layer->SetSpatialFilter(nullptr);
    EXPECT_EQ(messages.Count(CE_Failure), 0) << messages.Of(CE_Failure);
    // One warning for the dataset, named after the file, with the offset.
    ASSERT_EQ(messages.Count(CE_Warning), damaged ? 1 : 0) << messages.Of(CE_Warning);
    if (damaged) {
      EXPECT_NE(messages.Of(CE_Warning).find(file.path() + ": damaged overlay: "), std::string::npos);
      EXPECT_NE(messages.Of(CE_Warning).find(" (the record at offset 0);"), std::string::npos) << messages.Of(CE_Warning);
    }
  }
}

// Where the tree's own sizes hold but a record inside is broken: the
// structure is found broken on the way, and the readings agree from then on.
TEST(ReadFid, DamageFoundWhileReadingIsLearnedOnce) {
  // The outer root's head takes offsets 0 to 20, the area `a` starts at 21, its points at 42 and
  // 57, the area `b` at 72 and its point "c" at 93, of 108 bytes in all.
  std::string a = Root(100, 200, 0, 0, Point2(1, 1, "a") + Point2(2, 2, "b"));
  std::string b = Root(200, 200, 100, 0, Point2(150, 1, "c"));
  std::string bytes = Root(200, 200, 0, 0, a + b);
  bytes[21 + 21 + 15] = 9;  // the type of "b"
  MemoryFile file("inner.lmk", bytes);
  Messages messages;
  std::unique_ptr<GDALDataset> dataset(OpenOverlay(file.path()));
  ASSERT_TRUE(dataset);
  OGRLayer* layer = dataset->GetLayer(0);
  // Opening looks at the first record alone, and the root's size still fits the file.
  EXPECT_EQ(messages.Count(CE_Warning), 0);
  // The first round meets the fault in the tree walk, the second reads flat from the start; both
  // must stop after the point at 42.
  for (int round = 0; round < 2; ++round) {
    std::vector<LayerPoint> points = ReadAll(layer, 1e5);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].fid, 42);
  }
  // 108 - 15 = 93 is the start of a whole record, but it lies past the fault at 57, where the
  // reading ends, so it has no feature.
  std::unique_ptr<OGRFeature> c(layer->GetFeature(static_cast<GIntBig>(bytes.size()) - 15));
  EXPECT_FALSE(c);
  EXPECT_EQ(layer->GetFeatureCount(TRUE), 1);
  EXPECT_EQ(layer->GetFeatureCount(FALSE), -1);
  EXPECT_EQ(messages.Count(CE_Warning), 1) << messages.Of(CE_Warning);
  EXPECT_NE(messages.Of(CE_Warning).find("at offset 57"), std::string::npos) << messages.Of(CE_Warning);
  EXPECT_EQ(messages.Count(CE_Failure), 0);
}

// Gives the first hit in this order, or an empty string, which the test takes as not installed.
std::string Which(const std::string& program) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string candidate = std::string(dir) + "/" + program;
    if (lmk::test::FileExists(candidate)) return candidate;
  }
  return "";
}

// ogrinfo on `name` in `dir`, killed if it does not end in time.
int RunOgrinfo(const TempDir& dir, const std::string& name, std::string* output) {
  lmk::test::ChildProcess child;
  lmk::test::ChildOptions options;
  options.environment = {std::string("GDAL_DRIVER_PATH=") + LMK_GDAL_PLUGIN_DIR};
  options.timeoutSeconds = 30;
  // Runs in `dir` with a bare name, so the driver's message holds that name without a path. A
  // failed start gives -1 and leaves `output` as it was.
  if (!child.Start(Which("ogrinfo"), {"-ro", "-so", "-al", name}, dir.path(), options)) return -1;
  int status = child.Wait(30);
  *output = child.output();
  return status;
}

TEST(ReadFid, OnlyRegularFilesAreRead) {
  if (LMK_SANITIZED) GTEST_SKIP() << "a plugin built with the sanitizers cannot load into ogrinfo";
  if (Which("ogrinfo").empty() || Which("mkfifo").empty() || Which("ln").empty()) {
    GTEST_SKIP() << "ogrinfo (gdal-bin), mkfifo or ln is not installed";
  }
  TempDir dir;
  lmk::test::WriteFileBytes(dir / "pois.lmk", ExampleOverlay(dir));
  // /dev/zero never reaches an end, so reading it whole would hang; the link gives it an overlay's
  // extension.
  ASSERT_EQ(lmk::test::RunProcess(Which("ln"), {"-s", "/dev/zero", "zero.lmq"}, dir.path()).status, 0);
  ASSERT_EQ(lmk::test::RunProcess(Which("ln"), {"-s", "/dev/zero", "zero.lmk"}, dir.path()).status, 0);
  ASSERT_EQ(lmk::test::RunProcess(Which("mkfifo"), {"pipe.lmk"}, dir.path()).status, 0);
  struct Case {
    const char* name;
    const char* what;
  };
  for (const Case& c : std::vector<Case>{{"zero.lmq", "a device"}, {"zero.lmk", "a device"}, {"pipe.lmk", "a pipe"}}) {
    SCOPED_TRACE(c.name);
    // A pipe needs a writer before GDAL gets past opening it, and ogrinfo
    // from 3.10 on opens and reads a file no driver took once more: the
    // writer serves the overlay to every reader. The shell opens the pipe
    // itself (a group's redirection), so that killing it leaves no writer
    // waiting for a reader.
    lmk::test::ChildProcess writer;
    if (std::string(c.name) == "pipe.lmk") {
      ASSERT_TRUE(writer.Start("/bin/sh", {"-c", "while :; do { cat pois.lmk; } > pipe.lmk; done"}, dir.path()));
    }
    std::string output;
    int status = RunOgrinfo(dir, c.name, &output);
    // A failed start's -1 passes this check and the next, but then the output is empty and the
    // search for the message fails.
    EXPECT_LT(status, 128) << "ogrinfo did not end\n" << output;
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find(std::string(c.name) + " is " + c.what + ", not an overlay file"), std::string::npos)
        << output;
    // The writer loops for ever and has to be stopped before the next case.
    writer.Kill(9);
  }
  std::string output;
  // The same command succeeds on a regular file, so the refusals above do not come from a plugin
  // that failed to load.
  EXPECT_EQ(RunOgrinfo(dir, "pois.lmk", &output), 0) << output;
}

}  // namespace
}  // namespace lmk::ogr::test
