// ogr2ogr -f LMK killed with SIGKILL at moments spread over a large write:
// the process cannot clean up, and the driver cannot install handlers in a
// process that is not its own, so nothing but the way the overlay is staged
// keeps the directory clean. After every kill the target holds the old
// overlay whole or the new one whole, the icon is whole or missing, and
// there is no other file beside them but, after a kill in the one step that
// cannot be made safe, the new overlay under its hidden name, which the
// next write removes.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/platform/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace lmk::ogr::test {
namespace {

using lmk::test::ChildProcess;
using lmk::test::ListNames;
using lmk::test::ReadFileBytes;
using lmk::test::TempDir;
using lmk::test::WriteFileBytes;

std::string Which(const std::string& program) { return lmk::test::ProgramOnPath(program); }

// `count` points spread over the world, as CSV.
std::string PointsCsv(std::size_t count) {
  std::mt19937_64 random(77);
  std::uniform_int_distribution<int> lon(-18000000, 18000000), lat(-9000000, 9000000);
  std::string csv = "lon,lat,name\n";
  char line[80];
  for (std::size_t i = 0; i < count; ++i) {
    int x = lon(random), y = lat(random);
    int n = std::snprintf(line, sizeof(line), "%.5f,%.5f,P%zu\n", x / 100000.0, y / 100000.0, i);
    csv.append(line, static_cast<std::size_t>(n));
  }
  return csv;
}

// True while the run holds a file open in `dir` other than the old overlay:
// the new overlay's (or icon's) staged file.
bool StagedFileOpen(const ChildProcess& run, const std::string& dir) {
  for (const ChildProcess::OpenFile& file : run.OpenFilesIn(dir)) {
    if (file.name != "pois.lmk") return true;
  }
  return false;
}

std::vector<std::string> Ogr2ogrArgs(const std::string& source) {
  return {"-f", "LMK", "pois.lmk", source, "-oo", "X_POSSIBLE_NAMES=lon", "-oo", "Y_POSSIBLE_NAMES=lat"};
}

TEST(KillDuringOgr2ogr, LeavesTheOldOverlayOrTheWholeNewOneAndNothingElse) {
  if (LMK_SANITIZED) {
    GTEST_SKIP() << "a plugin built with the sanitizers cannot load into GDAL's programs, which are built "
                    "without them";
  }
  const std::string ogr2ogr = Which("ogr2ogr");
  ASSERT_FALSE(ogr2ogr.empty()) << "ogr2ogr (Debian package gdal-bin) is not installed";
  setenv("GDAL_DRIVER_PATH", LMK_GDAL_PLUGIN_DIR, 1);

  TempDir source, out;
  WriteFileBytes(source / "big.csv", PointsCsv(600000));
  const std::vector<std::string> args = Ogr2ogrArgs(source / "big.csv");
  std::string earlier;
  {
    TempDir small;
    WriteFileBytes(small / "small.csv", "lon,lat,name\n5.1,52.1,A\n6.2,50.3,B\n");
    ASSERT_EQ(lmk::test::RunProcess(ogr2ogr, Ogr2ogrArgs(small / "small.csv"), small.path()).status, 0);
    earlier = ReadFileBytes(small / "pois.lmk");
    ASSERT_FALSE(earlier.empty());
  }

  // The new overlay and icon, made once to the end over the old overlay,
  // watched: when the overlay's file is first seen open, and when the run
  // ends, place the kills.
  WriteFileBytes(out / "pois.lmk", earlier);
  using Clock = std::chrono::steady_clock;
  Clock::duration writing{}, duration{};
  {
    ChildProcess whole;
    const auto start = Clock::now();
    ASSERT_TRUE(whole.Start(ogr2ogr, args, out.path()));
    while (whole.Running()) {
      whole.Poll();
      if (writing == Clock::duration{} && StagedFileOpen(whole, out.path())) writing = Clock::now() - start;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_EQ(whole.Wait(), 0) << whole.output();
    duration = Clock::now() - start;
  }
  ASSERT_GT(writing.count(), 0) << "the overlay's file was never seen open";
  const std::string made = ReadFileBytes(out / "pois.lmk");
  const std::string icon = ReadFileBytes(out / "pois.bmp");
  ASSERT_NE(made, earlier);
  ASSERT_EQ(ListNames(out.path()), (std::vector<std::string>{"pois.bmp", "pois.lmk"}));

  // Half the moments spread over the reading, by the time since the start;
  // half over the writing and the rest of the run, by the time since the
  // staged file was seen open in that run (the reading's length varies).
  constexpr int kMoments = 20, kHalf = kMoments / 2;
  int killedWriting = 0, killedElse = 0, ended = 0, killedBetweenLinkAndRename = 0;
  for (int i = 0; i < kMoments; ++i) {
    const bool reading = i < kHalf;
    const auto moment = reading ? writing * i / kHalf : (duration - writing) * (i - kHalf) / (kHalf - 1);
    SCOPED_TRACE("killed " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(moment).count()) +
                 (reading ? " ms after the start" : " ms after the staged file was opened"));
    WriteFileBytes(out / "pois.lmk", earlier);
    lmk::RemoveFile(out / "pois.bmp");
    ChildProcess run;
    ASSERT_TRUE(run.Start(ogr2ogr, args, out.path()));
    auto at = Clock::now() + moment;
    bool seen = reading;
    while ((!seen || Clock::now() < at) && run.Running()) {
      run.Poll();
      if (!seen && StagedFileOpen(run, out.path())) {
        seen = true;
        at = Clock::now() + moment;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const bool wasWriting = StagedFileOpen(run, out.path());
    run.Kill(SIGKILL);
    run.Wait();
    if (!run.killedBy(SIGKILL)) {
      ++ended;
    } else if (wasWriting) {
      ++killedWriting;
    } else {
      ++killedElse;
    }

    const std::string now = ReadFileBytes(out / "pois.lmk");
    EXPECT_TRUE(now == earlier || now == made) << "a partial overlay of " << now.size() << " bytes";
    // One moment cannot be made safe: between the finished overlay taking a
    // hidden name and that name being renamed over the old one. A kill
    // there leaves the whole new overlay under the hidden name, which the
    // next write sweeps away (checked after the last run).
    const std::string hidden = ".ogr_LMK-" + std::to_string(run.pid()) + "-";
    for (const std::string& name : ListNames(out.path())) {
      if (name == "pois.lmk" || name == "pois.bmp") continue;
      if (run.killedBy(SIGKILL) && name.starts_with(hidden) && name.ends_with(".tmp") &&
          (ReadFileBytes(out / name) == made || ReadFileBytes(out / name) == icon)) {
        ++killedBetweenLinkAndRename;
        continue;
      }
      ADD_FAILURE() << "unexpected file " << name;
    }
    if (lmk::test::FileExists(out / "pois.bmp")) {
      EXPECT_TRUE(ReadFileBytes(out / "pois.bmp") == icon) << "a partial icon";
      EXPECT_TRUE(now == made) << "an icon beside the old overlay";
    }
    if (!run.killedBy(SIGKILL)) {
      EXPECT_EQ(now, made) << run.output();
    }
  }
  // A write to the end leaves the two files alone, whatever the kills left.
  {
    ChildProcess last;
    ASSERT_TRUE(last.Start(ogr2ogr, args, out.path()));
    ASSERT_EQ(last.Wait(), 0) << last.output();
    EXPECT_EQ(ListNames(out.path()), (std::vector<std::string>{"pois.bmp", "pois.lmk"}));
    EXPECT_EQ(ReadFileBytes(out / "pois.lmk"), made);
  }
  ::testing::Test::RecordProperty("killed between link and rename", killedBetweenLinkAndRename);
  ::testing::Test::RecordProperty("killed while writing", killedWriting);
  ::testing::Test::RecordProperty("killed with no staged file open", killedElse);
  ::testing::Test::RecordProperty("ended before the kill", ended);
  std::printf("%d kills while a staged file was open (%d of them between link and rename), %d with none open, "
              "%d runs ended first\n",
              killedWriting, killedBetweenLinkAndRename, killedElse, ended);
  // The moments that matter most were reached: while the overlay is staged.
  EXPECT_GE(killedWriting, 3);
  EXPECT_GE(killedElse, 1);
}

}  // namespace
}  // namespace lmk::ogr::test

#endif  // !_WIN32
