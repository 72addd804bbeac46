// Programs run at the same moment in one directory: each build works in its
// own work directory, so two builds do not disturb each other, and a dump
// that reads an overlay while a build replaces it reads one whole file.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "lib/platform/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/lmk_checker.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

std::vector<std::string> WorkDirectoriesIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& name : ListNames(dir)) {
    if (name.rfind("LmkBuild-work-", 0) == 0) found.push_back(name);
  }
  return found;
}

struct Run {
  std::string program;
  std::vector<std::string> args;
};

// Starts every run behind one gate, opens it, and returns their statuses.
std::vector<int> RunTogether(const std::vector<Run>& runs, const std::string& dir,
                             std::vector<std::string>* outputs = nullptr) {
  StartGate gate;
  std::vector<std::unique_ptr<ChildProcess>> children;
  ChildOptions options;
  options.gate = &gate;
  options.input = "\n";
  for (const Run& run : runs) {
    children.push_back(std::make_unique<ChildProcess>());
    EXPECT_TRUE(children.back()->Start(run.program, run.args, dir, options));
  }
  gate.Open();
  std::vector<int> statuses;
  for (auto& child : children) {
    statuses.push_back(child->Wait());
    if (outputs) outputs->push_back(child->output());
  }
  return statuses;
}

// A text without its first line, the one that names the input as given.
std::string AfterFirstLine(const std::string& text) {
  std::size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(end + 1);
}

TEST(Concurrency, TwoBuildsInOneDirectoryBothMakeTheirOverlays) {
  TempDir dir;
  std::vector<TestPoint> a = UniformWorldPoints(60000, 41);
  std::vector<TestPoint> b = ClusteredPoints(60000, 42, 5, 1000, ExtraStrings::kSome);
  WriteFileBytes(dir / "a.asc", PoiText(a));
  WriteFileBytes(dir / "b.asc", PoiText(b));

  std::vector<std::string> outputs;
  std::vector<int> statuses = RunTogether({{LmkBuildPath(), {"a.asc"}}, {LmkBuildPath(), {"b.asc"}}},
                                          dir.path(), &outputs);
  EXPECT_EQ((std::vector<int>{0, 0}), statuses) << outputs[0] << outputs[1];
  EXPECT_EQ("", VerifyOverlay(ReadFileBytes(dir / "a.lmk"), a));
  EXPECT_EQ("", VerifyOverlay(ReadFileBytes(dir / "b.lmk"), b));
  EXPECT_EQ(382u, ReadFileBytes(dir / "a.bmp").size());
  EXPECT_EQ(382u, ReadFileBytes(dir / "b.bmp").size());
  EXPECT_TRUE(WorkDirectoriesIn(dir.path()).empty());

  // Two different inputs for one output name: both runs succeed and the
  // name holds one of the two overlays whole, never a mix.
  std::string fromA = ReadFileBytes(dir / "a.lmk"), fromB = ReadFileBytes(dir / "b.lmk");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    RemoveFile(dir / "same.lmk");
    statuses = RunTogether({{LmkBuildPath(), {"a.asc", "same"}}, {LmkBuildPath(), {"b.asc", "same"}}},
                           dir.path());
    EXPECT_EQ((std::vector<int>{0, 0}), statuses);
    std::string same = ReadFileBytes(dir / "same.lmk");
    EXPECT_TRUE(same == fromA || same == fromB) << same.size() << " bytes";
    std::string key = "round";
    key += std::to_string(round);
    ::testing::Test::RecordProperty(key, same == fromA ? "a.asc won" : "b.asc won");
    EXPECT_EQ(382u, ReadFileBytes(dir / "same.bmp").size());
    EXPECT_TRUE(WorkDirectoriesIn(dir.path()).empty());
  }
}

// LmkText converting every overlay of the directory while LmkBuild replaces
// one of them: the build's overlay is right, and the dump of the replaced
// overlay is the whole dump of the earlier file or of the new one.
TEST(Concurrency, BuildAndBatchDumpOfOneDirectoryLoseNothing) {
  std::vector<TestPoint> earlierPoints = UniformWorldPoints(200000, 51);
  std::vector<TestPoint> newPoints = UniformWorldPoints(40000, 52, ExtraStrings::kSome);
  std::vector<TestPoint> otherPoints = ClusteredPoints(20000, 53, 3, 5000);

  // Every overlay and its dump, made alone first.
  TempDir alone;
  std::string overlay[3], dump[3];
  const std::vector<TestPoint>* sets[3] = {&earlierPoints, &newPoints, &otherPoints};
  for (int i = 0; i < 3; ++i) {
    WriteFileBytes(alone / "p.asc", PoiText(*sets[i]));
    RemoveFile(alone / "p.lmk");
    RemoveFile(alone / "p.txt");
    ASSERT_EQ(0, RunProcess(LmkBuildPath(), {"p.asc"}, alone.path()).status);
    overlay[i] = ReadFileBytes(alone / "p.lmk");
    ASSERT_EQ(0, RunProcess(LmkTextPath(), {"p.lmk", "p.txt"}, alone.path()).status);
    dump[i] = AfterFirstLine(ReadFileBytes(alone / "p.txt"));
  }

  // The dump starts with the build, or once the build writes its overlay
  // (so that the move comes while the dump reads), or after the move.
  const char* starts[] = {"with the build", "while the build writes", "after the move"};
  for (const char* start : starts) {
    SCOPED_TRACE(start);
    TempDir dir;
    const std::string input = PoiText(newPoints);
    WriteFileBytes(dir / "in.asc", input);
    WriteFileBytes(dir / "target.lmk", overlay[0]);
    WriteFileBytes(dir / "other.lmk", overlay[2]);
    StartGate buildGate, dumpGate;
    ChildOptions buildOptions, dumpOptions;
    buildOptions.gate = &buildGate;
    dumpOptions.gate = &dumpGate;
    dumpOptions.input = "\n";
    ChildProcess build, dumper;
    ASSERT_TRUE(build.Start(LmkBuildPath(), {"in.asc", "target"}, dir.path(), buildOptions));
    ASSERT_TRUE(dumper.Start(LmkTextPath(), {}, dir.path(), dumpOptions));
    buildGate.Open();
    if (start == starts[0]) dumpGate.Open();
    while (build.Running()) {
      build.Poll();
      if (start == starts[1]) {
        for (const std::string& work : WorkDirectoriesIn(dir.path())) {
          if (FileExists(dir / work + "/out/poi.9999")) dumpGate.Open();
        }
      }
      usleep(100);
    }
    dumpGate.Open();
    EXPECT_EQ(0, build.Wait()) << build.output();
    EXPECT_EQ(0, dumper.Wait()) << dumper.output();
    EXPECT_EQ(std::string::npos, dumper.output().find("Note:")) << dumper.output();

    EXPECT_EQ(overlay[1], ReadFileBytes(dir / "target.lmk"));
    std::string targetDump = AfterFirstLine(ReadFileBytes(dir / "target.asc"));
    EXPECT_TRUE(targetDump == dump[0] || targetDump == dump[1]) << targetDump.size() << " bytes";
    ::testing::Test::RecordProperty(start, targetDump == dump[1] ? "dumped the new overlay"
                                                                 : "dumped the earlier overlay");
    EXPECT_EQ(dump[2], AfterFirstLine(ReadFileBytes(dir / "other.asc")));
    EXPECT_EQ(input, ReadFileBytes(dir / "in.asc"));
    EXPECT_EQ(overlay[2], ReadFileBytes(dir / "other.lmk"));
    EXPECT_EQ((std::vector<std::string>{"in.asc", "other.asc", "other.lmk", "target.asc", "target.bmp",
                                        "target.lmk"}),
              ListNames(dir.path()));
  }
  EXPECT_EQ("", VerifyOverlay(overlay[1], newPoints));
}

// Two dumps to one output name, started together, many times: one makes
// the text, the other reports "Already exists" and leaves it alone, whether
// it found the name taken at the start or only when its own text was
// finished. Never a mixed file, never a stray temporary file.
TEST(Concurrency, TwoDumpsToOneNameMakeOneTextAndOneRefusal) {
  TempDir dir;
  WriteFileBytes(dir / "in.asc", PoiText(UniformWorldPoints(20000, 61, ExtraStrings::kSome)));
  ASSERT_EQ(0, RunProcess(LmkBuildPath(), {"in.asc", "in"}, dir.path()).status);
  ASSERT_EQ(0, RunProcess(LmkTextPath(), {"in.lmk", "alone.asc"}, dir.path()).status);
  const std::string text = ReadFileBytes(dir / "alone.asc");
  RemoveFile(dir / "alone.asc");
  const std::string converting =
      "LmkText version 1.1\nUsage:\n\tLmkText [filename.LMx] [output-file]\nConverting in.lmk -> out.asc\n";
  int refusedAtTheEnd = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    RemoveFile(dir / "out.asc");
    TempDir traces;
    StartGate gate;
    ChildProcess children[2];
    for (int i = 0; i < 2; ++i) {
      ChildOptions options;
      options.gate = &gate;
      options.input = "\n";
      options.environment = {"LMK_FAULT_TRACE=" + (traces / std::to_string(i))};
      ASSERT_TRUE(children[i].Start(LmkTextPath(), {"in.lmk", "out.asc"}, dir.path(), options));
    }
    gate.Open();
    int made = 0, refused = 0;
    for (int i = 0; i < 2; ++i) {
      int status = children[i].Wait();
      if (children[i].output() == converting) {
        EXPECT_EQ(0, status);
        ++made;
      } else {
        EXPECT_EQ(1, status);
        EXPECT_EQ(converting + "\tAlready exists: out.asc\nNote: 0 files converted, 1 files failed\n",
                  children[i].output());
        ++refused;
        // A refusal at the move comes after a whole text of its own.
        if (ReadFileBytes(traces / std::to_string(i)).find("rename ") != std::string::npos) ++refusedAtTheEnd;
      }
    }
    EXPECT_EQ(1, made);
    EXPECT_EQ(1, refused);
    EXPECT_TRUE(ReadFileBytes(dir / "out.asc") == text) << "a mixed text";
    EXPECT_EQ((std::vector<std::string>{"in.asc", "in.bmp", "in.lmk", "out.asc"}), ListNames(dir.path()));
  }
  ::testing::Test::RecordProperty("refused at the move", refusedAtTheEnd);
  std::cout << refusedAtTheEnd << " of 40 refusals came at the move\n";
  // The race of two finished texts for one name was met.
  EXPECT_GT(refusedAtTheEnd, 0);
}

}  // namespace
}  // namespace lmk::test

#endif  // !_WIN32
