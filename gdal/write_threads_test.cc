// The writer on several threads of one process, as Python programs drive
// GDAL: eight threads that each translate their own points to an overlay
// again and again, all at the same time, each overlay on the threads of its
// own build. Every overlay must be LmkBuild's for the same points, and the
// process must live. The plugin is loaded by Python's osgeo from the
// build's plugin folder, which a sanitized plugin cannot be.
#include <cstdlib>
#include <string>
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

constexpr int kDatasets = 8;
constexpr int kPointsPerDataset = 60000;

std::string Csv(const std::vector<TestPoint>& points) {
  std::string csv = "lon,lat,name,second,third\n";
  for (const TestPoint& p : points) {
    csv += lmk::test::FormatDegrees(p.x) + "," + lmk::test::FormatDegrees(p.y) + "," + CsvField(p.name) + "," +
           CsvField(p.second) + "," + CsvField(p.third) + "\n";
  }
  return csv;
}

// Each thread reads its CSV into memory once, then, in each of 20 runs
// that all threads start together, translates it 4 times to an overlay
// file of its own and compares the bytes with LmkBuild's. A translation
// that fails or gives other bytes is reported; "ok" when none did.
const char kScript[] = R"(import sys, threading
from osgeo import gdal
gdal.UseExceptions()
datasets, runs, translations = int(sys.argv[1]), 20, 4
start = threading.Barrier(datasets)
# The vector driver in memory: "MEM" from GDAL 3.11 on, which deprecates "Memory".
memory = "MEM" if int(gdal.VersionInfo()) >= 3110000 else "Memory"
failures = []
lock = threading.Lock()

def fail(text):
    with lock:
        failures.append(text)

def work(i):
    try:
        expected = open("expected%d.lmk" % i, "rb").read()
        csv = gdal.OpenEx("in%d.csv" % i, gdal.OF_VECTOR,
                          open_options=["X_POSSIBLE_NAMES=lon", "Y_POSSIBLE_NAMES=lat"])
        source = gdal.VectorTranslate("", csv, format=memory)
        csv = None
    except Exception as e:
        fail("dataset %d: %s" % (i, e))
        start.abort()
        return
    for run in range(runs):
        try:
            start.wait(timeout=300)
        except threading.BrokenBarrierError:
            fail("dataset %d: run %d never started" % (i, run))
            return
        for t in range(translations):
            where = "dataset %d, run %d, translation %d" % (i, run, t)
            try:
                out = gdal.VectorTranslate("out%d.lmk" % i, source, format="LMK")
                out = None  # the overlay is written as the dataset closes
                got = open("out%d.lmk" % i, "rb").read()
                if got != expected:
                    fail("%s: %d bytes unlike LmkBuild's %d" % (where, len(got), len(expected)))
            except Exception as e:
                fail("%s: %s" % (where, e))

threads = [threading.Thread(target=work, args=(i,)) for i in range(datasets)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print("\n".join(failures[:20]) if failures else "ok")
)";

TEST(WriteThreads, PythonThreadsEachTranslatingTheirOwnPointsGetLmkBuildsBytes) {
  if (LMK_SANITIZED) {
    GTEST_SKIP() << "a plugin built with the sanitizers cannot load into Python's osgeo";
  }
  TempDir dir;
  if (lmk::test::RunProcess("/usr/bin/python3", {"-c", "from osgeo import gdal"}, dir.path()).status != 0) {
    GTEST_SKIP() << "/usr/bin/python3 has no osgeo (Debian package python3-gdal)";
  }
  for (int i = 0; i < kDatasets; ++i) {
    std::vector<TestPoint> points =
        lmk::test::UniformWorldPoints(kPointsPerDataset, 700 + static_cast<std::uint64_t>(i),
                                      i % 2 ? lmk::test::ExtraStrings::kSome : lmk::test::ExtraStrings::kNone);
    lmk::test::WriteFileBytes(dir / ("in" + std::to_string(i) + ".csv"), Csv(points));
    std::string expected = BuildWithLmkBuild(lmk::test::PoiText(points), dir);
    ASSERT_FALSE(expected.empty()) << "LmkBuild failed on dataset " << i;
    lmk::test::WriteFileBytes(dir / ("expected" + std::to_string(i) + ".lmk"), expected);
  }
  lmk::test::WriteFileBytes(dir / "threads.py", kScript);
  setenv("GDAL_DRIVER_PATH", LMK_GDAL_PLUGIN_DIR, 1);
  ProcessResult run =
      lmk::test::RunProcess("/usr/bin/python3", {"threads.py", std::to_string(kDatasets)}, dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "ok\n");
}

}  // namespace
}  // namespace lmk::ogr::test
