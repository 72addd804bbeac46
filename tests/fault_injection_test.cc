// The programs under every single failing file call. A clean run's trace
// (LMK_FAULT_TRACE) counts the calls of each kind; then, for each kind and
// each N up to that count, the run is repeated with the Nth call failing
// (LMK_FAULT=kind:N), and once more with it and every later one failing
// (kind:N+). After each run: the status is an error or the output is
// complete and right; the earlier overlay is whole unless the new one is
// wholly in place; no icon is partial; no text is left behind by a failed
// run; the earlier picture is whole unless a new one is; no work directory
// or temporary file stays.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lmk/icon.h"
#include "lib/platform/fault_seam.h"
#include "lib/platform/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

std::vector<std::string> TraceLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFileBytes(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::map<std::string, long long> CountByKind(const std::vector<std::string>& lines) {
  std::map<std::string, long long> counts;
  for (const std::string& line : lines) ++counts[line.substr(0, line.find(' '))];
  return counts;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The inputs and the results of clean runs, made once.
struct Fixture {
  std::string poiText;      // about 300 points, some with further strings
  std::string oldOverlay;   // what the output name holds before the build
  std::string newOverlay;   // what a clean build makes of poiText
  std::string text;         // what a clean dump of newOverlay makes, input named "in.lmk"
  std::string infoOutput;   // LmkInfo --check --svg pic.svg in.lmk on newOverlay: its output
  std::string picture;      // and its picture
  std::vector<std::string> buildTrace, dumpTrace, batchTrace;
};

// One program run in a directory of its own, with or without a fault.
struct Scenario {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  std::function<void(const TempDir&)> setUp;
  // Checks the directory after the run; `fault` names the injected fault.
  std::function<void(const TempDir&, const LimitedResult&)> check;
};

std::string RunTraced(const Scenario& scenario, std::vector<std::string>* lines) {
  TempDir dir, traceDir;
  scenario.setUp(dir);
  ChildOptions options;
  options.environment = {"LMK_FAULT_TRACE=" + (traceDir / "trace")};
  LimitedResult r = RunChild(scenario.program, scenario.args, dir.path(), options);
  scenario.check(dir, r);
  *lines = TraceLines(traceDir / "trace");
  return r.output;
}

const Fixture& TheFixture() {
  static const Fixture fixture = [] {
    Fixture f;
    f.poiText = PoiText(UniformWorldPoints(300, 41, ExtraStrings::kSome));
    TempDir other;
    WriteFileBytes(other / "old.asc", PoiText(UniformWorldPoints(40, 42)));
    RunProcess(LmkBuildPath(), {"old.asc", "old"}, other.path());
    f.oldOverlay = ReadFileBytes(other / "old.lmk");
    WriteFileBytes(other / "pois.asc", f.poiText);
    RunProcess(LmkBuildPath(), {"pois.asc"}, other.path());
    f.newOverlay = ReadFileBytes(other / "pois.lmk");
    RunProcess(LmkTextPath(), {"pois.lmk", "in.asc"}, other.path());
    f.text = ReadFileBytes(other / "in.asc");
    // The header names the input as given.
    f.text.replace(f.text.find("pois.lmk"), 8, "in.lmk");
    TempDir info;
    WriteFileBytes(info / "in.lmk", f.newOverlay);
    f.infoOutput = RunProcess(LmkInfoPath(), {"--check", "--svg", "pic.svg", "in.lmk"}, info.path()).output;
    f.picture = ReadFileBytes(info / "pic.svg");
    return f;
  }();
  return fixture;
}

const std::string kIcon(reinterpret_cast<const char*>(kIconBytes), kIconSize);

std::vector<std::string> Without(std::vector<std::string> names, const std::string& prefix,
                                 std::vector<std::string>* removed) {
  std::vector<std::string> kept;
  for (std::string& name : names) {
    if (name.rfind(prefix, 0) == 0) {
      removed->push_back(name);
    } else {
      kept.push_back(std::move(name));
    }
  }
  return kept;
}

// A build that replaces an earlier overlay and makes the icon.
Scenario BuildScenario() {
  const Fixture& f = TheFixture();
  return {"build",
          LmkBuildPath(),
          {"pois.asc"},
          [&f](const TempDir& dir) {
            WriteFileBytes(dir / "pois.asc", f.poiText);
            WriteFileBytes(dir / "pois.lmk", f.oldOverlay);
          },
          [&f](const TempDir& dir, const LimitedResult& r) {
            std::string overlay = ReadFileBytes(dir / "pois.lmk");
            bool iconMade = FileExists(dir / "pois.bmp");
            if (r.status == 0) {
              EXPECT_TRUE(overlay == f.newOverlay) << "status 0 without the new overlay";
              // The icon is optional: one that could not be made is reported.
              EXPECT_TRUE(iconMade || Contains(r.output, "Error, could not create file pois.bmp\n"));
            } else {
              EXPECT_EQ(1, r.status);
              EXPECT_TRUE(overlay == f.oldOverlay || overlay == f.newOverlay)
                  << "a partial overlay of " << overlay.size() << " bytes";
              EXPECT_TRUE(Contains(r.output, "Error") || Contains(r.output, "ERROR")) << "status 1 without a message";
              // Every point of the input is valid: a fault must not pass for none.
              EXPECT_FALSE(Contains(r.output, "no locations read"));
            }
            if (iconMade) {
              EXPECT_TRUE(ReadFileBytes(dir / "pois.bmp") == kIcon) << "a partial icon";
            }
            EXPECT_EQ(f.poiText, ReadFileBytes(dir / "pois.asc"));
            std::vector<std::string> work;
            std::vector<std::string> rest = Without(ListNames(dir.path()), "LmkBuild-work-", &work);
            // A work directory stays only when the run says so.
            for (const std::string& name : work) {
              EXPECT_TRUE(Contains(r.output, "Error, could not remove work directory " + name + "\n")) << name;
              RemoveDirectoryTree(dir / name);
            }
            std::vector<std::string> expected = {"pois.asc", "pois.lmk"};
            if (iconMade) expected.insert(expected.begin() + 1, "pois.bmp");
            EXPECT_EQ(expected, rest);
          }};
}

// The text check shared by both dumps: the whole text or none. A batch may
// fail after its conversion succeeded (listing for the LMQ pass): then the
// whole text may stay.
void CheckDump(const TempDir& dir, const LimitedResult& r, const std::string& text, bool batch) {
  std::vector<std::string> names = ListNames(dir.path());
  bool converted = Contains(r.output, "Converting ") && !Contains(r.output, "Can't write") &&
                   !Contains(r.output, "Can't read " + (batch ? dir / "in.lmk" : std::string("in.lmk")));
  if (r.status == 0 || (batch && converted && names.size() == 2)) {
    EXPECT_EQ((std::vector<std::string>{"in.asc", "in.lmk"}), names);
    EXPECT_TRUE(ReadFileBytes(dir / "in.asc") == text) << "the text is not whole";
  } else {
    EXPECT_EQ((std::vector<std::string>{"in.lmk"}), names) << "a failed dump left a file";
  }
  if (r.status != 0) {
    EXPECT_EQ(255, r.status);
    EXPECT_TRUE(Contains(r.output, "Can't ")) << r.output;
  }
  EXPECT_TRUE(ReadFileBytes(dir / "in.lmk") == TheFixture().newOverlay);
}

Scenario DumpScenario() {
  const Fixture& f = TheFixture();
  return {"dump",
          LmkTextPath(),
          {"in.lmk"},
          [&f](const TempDir& dir) { WriteFileBytes(dir / "in.lmk", f.newOverlay); },
          [&f](const TempDir& dir, const LimitedResult& r) { CheckDump(dir, r, f.text, false); }};
}

// The batch mode lists the directory and names the input by its full path.
Scenario BatchScenario() {
  const Fixture& f = TheFixture();
  return {"batch dump",
          LmkTextPath(),
          {},
          [&f](const TempDir& dir) { WriteFileBytes(dir / "in.lmk", f.newOverlay); },
          [&f](const TempDir& dir, const LimitedResult& r) {
            std::string text = f.text;
            text.replace(text.find("in.lmk"), 6, dir / "in.lmk");
            CheckDump(dir, r, text, true);
          }};
}

// LmkInfo's check and picture, over an earlier picture. A read that fails
// gives the figures of what was read, and its picture.
Scenario InfoScenario() {
  const Fixture& f = TheFixture();
  return {"info",
          LmkInfoPath(),
          {"--check", "--svg", "pic.svg", "in.lmk"},
          [&f](const TempDir& dir) {
            WriteFileBytes(dir / "in.lmk", f.newOverlay);
            WriteFileBytes(dir / "pic.svg", "the earlier picture");
          },
          [&f](const TempDir& dir, const LimitedResult& r) {
            std::string picture = ReadFileBytes(dir / "pic.svg");
            std::vector<std::string> work;
            std::vector<std::string> rest = Without(ListNames(dir.path()), ".LmkInfo-", &work);
            // A temporary file stays only when the run says so.
            std::string said;
            for (const std::string& name : work) {
              said += "LmkInfo: " + (dir / name) + ": could not remove this temporary file\n";
              RemoveFile(dir / name);
            }
            std::string output = r.output;
            std::size_t at = output.find(said);
            EXPECT_NE(std::string::npos, at) << output;
            if (at != std::string::npos) output.erase(at, said.size());
            if (r.status == 0) {
              EXPECT_EQ(f.infoOutput, output);
              EXPECT_TRUE(picture == f.picture) << "status 0 without the new picture";
            } else {
              EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
              EXPECT_TRUE(Contains(r.output, "LmkInfo: ")) << "an error without a message";
              bool partial = r.status == 1 && Contains(picture, "(file not read whole)</title>") &&
                             picture.size() > 6 && picture.compare(picture.size() - 7, 7, "</svg>\n") == 0;
              EXPECT_TRUE(picture == "the earlier picture" || picture == f.picture || partial)
                  << "a partial picture of " << picture.size() << " bytes";
            }
            EXPECT_TRUE(ReadFileBytes(dir / "in.lmk") == f.newOverlay);
            EXPECT_EQ((std::vector<std::string>{"in.lmk", "pic.svg"}), rest);
          }};
}

struct Job {
  const Scenario* scenario;
  std::string fault;
};

// Runs the jobs four at a time, each in a directory of its own.
void RunJobs(const std::vector<Job>& jobs) {
  constexpr std::size_t kAtOnce = 4;
  for (std::size_t first = 0; first < jobs.size(); first += kAtOnce) {
    std::size_t n = std::min(kAtOnce, jobs.size() - first);
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (std::size_t i = 0; i < n; ++i) {
      const Job& job = jobs[first + i];
      dirs.push_back(std::make_unique<TempDir>());
      job.scenario->setUp(*dirs.back());
      ChildOptions options;
      options.environment = {"LMK_FAULT=" + job.fault};
      children.push_back(std::make_unique<ChildProcess>());
      ASSERT_TRUE(children.back()->Start(job.scenario->program, job.scenario->args, dirs.back()->path(), options));
    }
    for (std::size_t i = 0; i < n; ++i) {
      const Job& job = jobs[first + i];
      SCOPED_TRACE(std::string(job.scenario->name) + " with LMK_FAULT=" + job.fault);
      LimitedResult r;
      r.status = children[i]->Wait(60);
      r.output = children[i]->output();
      job.scenario->check(*dirs[i], r);
      if (::testing::Test::HasFailure()) {
        std::cout << job.scenario->name << " with LMK_FAULT=" << job.fault << " printed:\n" << r.output;
        return;  // one broken case tells enough
      }
    }
  }
}

TEST(FaultInjection, EverySingleFailingCallLeavesAWholeResultOrAnError) {
  const Scenario scenarios[] = {BuildScenario(), DumpScenario(), BatchScenario(), InfoScenario()};
  std::vector<std::map<std::string, long long>> counts;
  std::vector<Job> jobs;
  for (const Scenario& scenario : scenarios) {
    std::vector<std::string> lines;
    RunTraced(scenario, &lines);
    ASSERT_FALSE(::testing::Test::HasFailure()) << scenario.name << " fails without a fault";
    counts.push_back(CountByKind(lines));
    for (int k = 0; k < kFileCallKinds; ++k) {
      const char* kind = FileCallName(static_cast<FileCall>(k));
      long long total = counts.back()[kind];
      for (long long n = 1; n <= total; ++n) {
        jobs.push_back({&scenario, std::string(kind) + ":" + std::to_string(n)});
        jobs.push_back({&scenario, std::string(kind) + ":" + std::to_string(n) + "+"});
      }
    }
  }

  // The table of calls per kind, for the record.
  std::ostringstream table;
  table << "calls per kind  build  dump  batch  info\n";
  for (int k = 0; k < kFileCallKinds; ++k) {
    const char* kind = FileCallName(static_cast<FileCall>(k));
    char row[80];
    std::snprintf(row, sizeof(row), "%-14s %6lld %5lld %6lld %5lld\n", kind, counts[0][kind], counts[1][kind],
                  counts[2][kind], counts[3][kind]);
    table << row;
  }
  std::cout << table.str() << jobs.size() << " runs with a fault\n";
  ::testing::Test::RecordProperty("calls", table.str());

  // Every kind of call but the metadata ones is met by at least one run;
  // seeks no longer are: every file is read straight through.
  for (const char* kind : {"open", "read", "write", "close", "fsync", "rename", "mkdir", "unlink", "list"}) {
    EXPECT_GT(counts[0][kind] + counts[1][kind] + counts[2][kind], 0) << kind;
  }
  RunJobs(jobs);
}

// Files are finished the durable way: the data of each finished file is
// synced before it takes its name, and its directory right after; one sync
// of each per file, none per record.
TEST(FaultInjection, EveryFinishedFileIsSyncedBeforeItsMoveAndItsDirectoryAfter) {
  std::vector<std::string> build, dump, info;
  RunTraced(BuildScenario(), &build);
  RunTraced(DumpScenario(), &dump);
  RunTraced(InfoScenario(), &info);
  ASSERT_FALSE(::testing::Test::HasFailure());
  std::vector<std::string> moved;
  for (const std::vector<std::string>* trace : {&build, &dump, &info}) {
    const std::vector<std::string>& lines = *trace;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("rename ", 0) != 0) continue;
      std::string from = lines[i].substr(7, lines[i].find(" -> ") - 7);
      std::string to = lines[i].substr(lines[i].find(" -> ") + 4);
      SCOPED_TRACE(lines[i]);
      if (from == "(unnamed)") {
        // An unnamed file: synced while still open, right before its link;
        // it is closed only after it has its name.
        ASSERT_GE(i, 1u);
        ASSERT_EQ(0u, lines[i - 1].rfind("fsync #", 0)) << lines[i - 1];
        std::string handle = lines[i - 1].substr(6);
        EXPECT_NE(std::find(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end(), "close " + handle),
                  lines.end());
        // Linked to a hidden name, to be moved over the target next.
        if (i + 1 < lines.size() && lines[i + 1].rfind("rename " + to + " -> ", 0) == 0) {
          ++i;
          to = lines[i].substr(lines[i].find(" -> ") + 4);
        }
      } else {
        // Before the move: the file opened, synced and closed, in this
        // order, with nothing in between but the carrying over of
        // permission bits.
        ASSERT_GE(i, 3u);
        std::size_t open = i - 3;
        while (open > 0 && lines[open].rfind("stat ", 0) == 0) --open;
        EXPECT_EQ("open " + from, lines[open]);
        ASSERT_EQ(0u, lines[i - 2].rfind("fsync #", 0)) << lines[i - 2];
        std::string handle = lines[i - 2].substr(6);
        EXPECT_EQ("close " + handle, lines[i - 1]);
      }
      moved.push_back(to);
      // After it: the directory, here the current one.
      ASSERT_LT(i + 3, lines.size());
      EXPECT_EQ("open .", lines[i + 1]);
      EXPECT_EQ(0u, lines[i + 2].rfind("fsync #", 0)) << lines[i + 2];
      EXPECT_EQ("close " + lines[i + 2].substr(6), lines[i + 3]);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"pois.bmp", "pois.lmk", "in.asc", "pic.svg"}), moved);
  EXPECT_EQ(4, CountByKind(build)["fsync"]);
  EXPECT_EQ(2, CountByKind(dump)["fsync"]);
  EXPECT_EQ(2, CountByKind(info)["fsync"]);
}

}  // namespace
}  // namespace lmk::test

#endif  // !_WIN32
