// LmkBuild killed with SIGKILL at several moments of a large build: the
// output name must then hold the earlier overlay or the new one, whole, and
// never a part of either. A killed process cannot clean up, so its work
// directory stays behind; that is expected, and a later build is not
// disturbed by it. The signals a program can handle (an interrupt, a
// termination, a hang-up) leave nothing behind.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lib/platform/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/lmk_checker.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

std::int64_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

std::vector<std::string> WorkDirectoriesIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& name : ListNames(dir)) {
    if (name.rfind("LmkBuild-work-", 0) == 0) found.push_back(name);
  }
  return found;
}

// One number per point, from its coordinates and name: sorted, two lists of
// them tell whether two large point sets are the same multiset, far faster
// than comparing the points themselves.
std::vector<std::uint64_t> Fingerprints(const std::vector<TestPoint>& points) {
  std::vector<std::uint64_t> prints;
  prints.reserve(points.size());
  for (const TestPoint& p : points) {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](unsigned char b) { h = (h ^ b) * 1099511628211ull; };
    for (int i = 0; i < 4; ++i) mix(static_cast<unsigned char>(static_cast<std::uint32_t>(p.x) >> (8 * i)));
    for (int i = 0; i < 4; ++i) mix(static_cast<unsigned char>(static_cast<std::uint32_t>(p.y) >> (8 * i)));
    for (char c : p.name) mix(static_cast<unsigned char>(c));
    prints.push_back(h);
  }
  std::sort(prints.begin(), prints.end());
  return prints;
}

// True once a dump's unfinished text has bytes: a hidden file beside the
// output, or one without a name that the process holds open.
bool UnfinishedTextGrows(const ChildProcess& dump, const std::string& dir) {
  for (const std::string& name : ListNames(dir)) {
    if (name.rfind(".LmkText-", 0) == 0 && SizeOf(dir + "/" + name) > 0) return true;
  }
  for (const ChildProcess::OpenFile& file : dump.OpenFilesIn(dir)) {
    if (file.name.rfind("#", 0) == 0 && file.size > 0) return true;
  }
  return false;
}

// `count` points spread over the world with short names, and their POI text;
// made directly, as the large input must be cheap to make in every build.
std::string ManyPoints(std::size_t count, std::vector<TestPoint>* points) {
  std::string text;
  text.reserve(count * 40);
  points->reserve(count);
  std::uint64_t state = 12345;
  auto next = [&state](std::uint64_t range) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::int64_t>((state >> 33) % range);
  };
  char line[64];
  for (std::size_t i = 0; i < count; ++i) {
    TestPoint p;
    p.x = static_cast<std::int32_t>(next(2 * kMaxTestX + 1) - kMaxTestX);
    p.y = static_cast<std::int32_t>(next(2 * kMaxTestY + 1) - kMaxTestY);
    p.name = "P";
    p.name += std::to_string(i);
    int n = std::snprintf(line, sizeof(line), "%s %s %s\n", FormatDegrees(p.x).c_str(),
                          FormatDegrees(p.y).c_str(), p.name.c_str());
    text.append(line, static_cast<std::size_t>(n));
    points->push_back(std::move(p));
  }
  return text;
}

// What a running build has written so far, seen from outside. The imported
// points stay in memory: the icon, made right after the import, tells that
// the import is over.
struct Progress {
  bool work = false;          // its work directory exists
  bool icon = false;          // the icon has taken its name
  std::int64_t overlay = -1;  // size of the unfinished overlay in the work directory
};

struct Moment {
  const char* what;
  std::function<bool(const Progress&)> reached;
  bool beforeTheMove;  // the finished overlay cannot have replaced the output yet
};

TEST(KillDuringBuild, OutputNameHoldsTheEarlierOrTheNewOverlayWhole) {
  TempDir dir;
  std::vector<TestPoint> points;
  std::string text = ManyPoints(1000000, &points);
  WriteFileBytes(dir / "pois.asc", text);

  std::string earlier;
  {
    TempDir other;
    WriteFileBytes(other / "pois.asc", PoiText(UniformWorldPoints(500, 32)));
    ASSERT_EQ(0, RunProcess(LmkBuildPath(), {"pois.asc"}, other.path()).status);
    earlier = ReadFileBytes(other / "pois.lmk");
  }

  // The new overlay, made once to the end over the earlier one.
  WriteFileBytes(dir / "pois.lmk", earlier);
  ASSERT_EQ(0, RunChild(LmkBuildPath(), {"pois.asc"}, dir.path()).status);
  const std::string made = ReadFileBytes(dir / "pois.lmk");
  // The new overlay is right: shape, root box and every point.
  LmkCheckResult shape = CheckLmkFile(made, 2);
  ASSERT_TRUE(shape.ok) << shape.error;
  ASSERT_EQ(ExpectedRootBox(points), shape.rootBox);
  ASSERT_TRUE(Fingerprints(PointsOf(shape.points)) == Fingerprints(points));
  const std::int64_t overlaySize = static_cast<std::int64_t>(made.size());

  const Moment moments[] = {
      {"while importing", [&](const Progress& p) { return p.work && !p.icon; }, true},
      {"after the import, before the overlay's bytes",
       [&](const Progress& p) { return p.icon && p.overlay <= 0; }, true},
      {"while writing the overlay",
       [&](const Progress& p) { return p.overlay > 0 && p.overlay < overlaySize; }, true},
      {"with the overlay written, about to move it",
       [&](const Progress& p) { return p.overlay == overlaySize; }, false},
  };
  int leftWorkDirectories = 0;
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.what);
    WriteFileBytes(dir / "pois.lmk", earlier);
    RemoveFile(dir / "pois.bmp");
    const std::vector<std::string> old = WorkDirectoriesIn(dir.path());
    ChildProcess build;
    ASSERT_TRUE(build.Start(LmkBuildPath(), {"pois.asc"}, dir.path()));
    bool killed = false;
    std::string work;
    while (!killed && build.Running()) {
      build.Poll();
      if (work.empty()) {
        for (const std::string& name : WorkDirectoriesIn(dir.path())) {
          if (std::find(old.begin(), old.end(), name) == old.end()) work = dir / name;
        }
      }
      Progress progress;
      if (!work.empty()) {
        progress.work = true;
        progress.icon = FileExists(dir / "pois.bmp");
        progress.overlay = SizeOf(work + "/out/poi.9999");
      }
      if (moment.reached(progress)) {
        build.Kill(SIGKILL);
        killed = true;
      } else {
        usleep(100);
      }
    }
    build.Wait();
    std::string now = ReadFileBytes(dir / "pois.lmk");
    ::testing::Test::RecordProperty(moment.what, !killed          ? "ended before the kill"
                                                 : now == earlier ? "killed, earlier overlay"
                                                                  : "killed, new overlay");
    EXPECT_TRUE(now == earlier || now == made) << "a partial overlay of " << now.size() << " bytes";
    if (moment.beforeTheMove) {
      // These moments come before the move: the kill must have landed there.
      EXPECT_TRUE(killed && build.killedBy(SIGKILL)) << build.output();
      EXPECT_TRUE(now == earlier);
    }
    // Nothing but the input, the two outputs and the killed run's work directory.
    std::size_t workLeft = WorkDirectoriesIn(dir.path()).size() - old.size();
    for (const std::string& name : ListNames(dir.path())) {
      bool expected = name == "pois.asc" || name == "pois.lmk" || name == "pois.bmp" ||
                      name.rfind("LmkBuild-work-", 0) == 0;
      EXPECT_TRUE(expected) << name;
    }
    EXPECT_EQ(build.killedBy(SIGKILL) ? 1u : 0u, workLeft);
    leftWorkDirectories += static_cast<int>(workLeft);
  }

  // The directories of the killed runs do not disturb a new build, and the
  // build leaves them alone: it removes only its own.
  std::vector<std::string> before = WorkDirectoriesIn(dir.path());
  EXPECT_EQ(static_cast<std::size_t>(leftWorkDirectories), before.size());
  WriteFileBytes(dir / "small.asc", "1 1 A\n2 2 B\n");
  ASSERT_EQ(0, RunChild(LmkBuildPath(), {"small.asc"}, dir.path()).status);
  EXPECT_EQ("", VerifyOverlay(ReadFileBytes(dir / "small.lmk"),
                              {{100000, 100000, "A", "", ""}, {200000, 200000, "B", "", ""}}));
  EXPECT_EQ(before, WorkDirectoriesIn(dir.path()));
}

// LmkText killed with SIGKILL while its text grows, and at moments after:
// nothing of the unfinished text stays, neither under the output's name nor
// beside it; a run that ended first left the whole text.
TEST(KillDuringDump, LeavesNoTemporaryFile) {
  TempDir dir;
  std::vector<TestPoint> points;
  WriteFileBytes(dir / "pois.asc", ManyPoints(300000, &points));
  ASSERT_EQ(0, RunChild(LmkBuildPath(), {"pois.asc", "big"}, dir.path()).status);
  ChildOptions options;
  options.input = "\n";
  ASSERT_EQ(0, RunChild(LmkTextPath(), {"big.lmk", "whole.asc"}, dir.path(), options).status);
  const std::string whole = ReadFileBytes(dir / "whole.asc");
  RemoveFile(dir / "whole.asc");
  const std::vector<std::string> names = {"big.bmp", "big.lmk", "pois.asc"};
  int killedGrowing = 0;
  for (int delayMs : {0, 0, 5, 10, 20, 40, 80, 160}) {
    SCOPED_TRACE("killed " + std::to_string(delayMs) + " ms after the text was seen growing");
    ChildProcess dump;
    ASSERT_TRUE(dump.Start(LmkTextPath(), {"big.lmk", "big.asc"}, dir.path(), options));
    bool growing = false;
    while (!growing && dump.Running()) {
      dump.Poll();
      growing = UnfinishedTextGrows(dump, dir.path());
      if (!growing) usleep(100);
    }
    usleep(static_cast<useconds_t>(delayMs) * 1000);
    bool stillGrowing = UnfinishedTextGrows(dump, dir.path());
    dump.Kill(SIGKILL);
    dump.Wait();
    if (dump.killedBy(SIGKILL) && stillGrowing) ++killedGrowing;
    std::vector<std::string> expected = names;
    if (FileExists(dir / "big.asc")) {
      EXPECT_TRUE(ReadFileBytes(dir / "big.asc") == whole) << "a partial text";
      expected.insert(expected.begin(), "big.asc");
    }
    EXPECT_EQ(expected, ListNames(dir.path()));
    RemoveFile(dir / "big.asc");
  }
  EXPECT_GE(killedGrowing, 2) << "no run was killed while its text grew";
}

// SIGINT, SIGTERM and SIGHUP during a large build and during a large dump:
// the run removes its work directory and its unfinished text, leaves the
// earlier overlay whole, and ends by that very signal, as a shell expects.
TEST(InterruptDuringBuildOrDump, CleansUpAndEndsByTheSignal) {
  TempDir dir;
  std::vector<TestPoint> points;
  WriteFileBytes(dir / "pois.asc", ManyPoints(1000000, &points));
  std::string earlier;
  {
    TempDir other;
    WriteFileBytes(other / "pois.asc", PoiText(UniformWorldPoints(500, 33)));
    ASSERT_EQ(0, RunProcess(LmkBuildPath(), {"pois.asc"}, other.path()).status);
    earlier = ReadFileBytes(other / "pois.lmk");
  }
  // The large overlay for the dumps.
  ASSERT_EQ(0, RunChild(LmkBuildPath(), {"pois.asc", "big"}, dir.path()).status);
  const std::vector<std::string> names = {"big.bmp", "big.lmk", "pois.asc", "pois.lmk"};

  struct Moment {
    const char* what;
    bool importing;  // else: while the overlay in the work directory grows
  } moments[] = {{"while importing", true}, {"while writing the overlay", false}};
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    for (const Moment& moment : moments) {
      SCOPED_TRACE(moment.what);
      WriteFileBytes(dir / "pois.lmk", earlier);
      RemoveFile(dir / "pois.bmp");
      ChildProcess build;
      ASSERT_TRUE(build.Start(LmkBuildPath(), {"pois.asc"}, dir.path()));
      bool sent = false;
      while (!sent && build.Running()) {
        build.Poll();
        for (const std::string& work : WorkDirectoriesIn(dir.path())) {
          if (moment.importing ? !FileExists(dir / "pois.bmp") : SizeOf(dir / work + "/out/poi.9999") > 0) {
            build.Kill(signal);
            sent = true;
          }
        }
        if (!sent) usleep(100);
      }
      build.Wait();
      EXPECT_TRUE(sent && build.killedBy(signal)) << build.output();
      EXPECT_EQ(earlier, ReadFileBytes(dir / "pois.lmk"));
      EXPECT_TRUE(WorkDirectoriesIn(dir.path()).empty());
      EXPECT_TRUE(!FileExists(dir / "pois.bmp") || SizeOf(dir / "pois.bmp") == 382) << "a partial icon";
      RemoveFile(dir / "pois.bmp");
    }

    // The dump, once its unfinished text is growing.
    ChildProcess dump;
    ChildOptions options;
    options.input = "\n";
    ASSERT_TRUE(dump.Start(LmkTextPath(), {"big.lmk", "big.asc"}, dir.path(), options));
    bool sent = false;
    while (!sent && dump.Running()) {
      dump.Poll();
      if (UnfinishedTextGrows(dump, dir.path())) {
        dump.Kill(signal);
        sent = true;
      }
      if (!sent) usleep(100);
    }
    dump.Wait();
    EXPECT_TRUE(sent && dump.killedBy(signal)) << dump.output();
    EXPECT_EQ(names, ListNames(dir.path()));
  }
}

}  // namespace
}  // namespace lmk::test

#endif  // !_WIN32
