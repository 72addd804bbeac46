// Both programs as processes under faults of their surroundings: a disk that
// fills while a file is written, inputs that are no regular files, outputs
// that cannot be made. Each case checks what the user sees and that no file
// of the user's is lost or left half written.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/platform/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/fifo_feeder.h"
#include "tests/support/lmk_checker.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

const std::string kTextBanner = "LmkText version 1.1\nUsage:\n\tLmkText [filename.LMx] [output-file]\n";
const char kWorkMark[] = "@WORK@";

std::string BuildBanner() { return LmkBuildPath() + " version 1.1\n"; }

std::string Heading(const std::string& input, const std::string& base, bool lmq) {
  std::string s = BuildBanner();
  s += "INPUT:\n\t1) \"" + input + "\"  " + (lmq ? "(LMQ file)" : "(ASC file)") + "\n";
  s += "OUTPUT:\n\t1) \"" + base + ".lmk\"\n\t2) \"" + base + ".bmp\"\n";
  return s;
}

// True when `text` equals `pattern`, in which every kWorkMark stands for the
// name of a work directory, "LmkBuild-work-<digits>-<digits>".
bool MatchesWithWorkName(const std::string& text, const std::string& pattern) {
  std::size_t t = 0, p = 0;
  const std::string mark = kWorkMark;
  for (;;) {
    std::size_t next = pattern.find(mark, p);
    std::string literal = pattern.substr(p, next == std::string::npos ? std::string::npos : next - p);
    if (text.compare(t, literal.size(), literal) != 0) return false;
    t += literal.size();
    if (next == std::string::npos) return t == text.size();
    p = next + mark.size();
    const std::string prefix = "LmkBuild-work-";
    if (text.compare(t, prefix.size(), prefix) != 0) return false;
    t += prefix.size();
    for (int group = 0; group < 2; ++group) {
      std::size_t digits = t;
      while (t < text.size() && text[t] >= '0' && text[t] <= '9') ++t;
      if (t == digits) return false;
      if (group == 0) {
        if (t >= text.size() || text[t] != '-') return false;
        ++t;
      }
    }
  }
}

std::vector<std::string> WorkDirectoriesIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& name : ListNames(dir)) {
    if (name.rfind("LmkBuild-work-", 0) == 0) found.push_back(name);
  }
  return found;
}


// An LMQ type 11 record (coordinates in 1e-5 degree).
std::string LmqPoint(std::int32_t x, std::int32_t y, const std::string& name) {
  std::size_t body = 8 + name.size() + 1;
  std::string r;
  r += static_cast<char>(11 | ((body >> 8) << 4));
  r += static_cast<char>(body & 0xFF);
  r += Le32(x) + Le32(y) + name;
  r += '\0';
  return r;
}

class Faults : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return *dir_ / name; }
  const std::string& Dir() const { return dir_->path(); }
  // Starts over in a new empty directory.
  void Fresh() { dir_ = std::make_unique<TempDir>(); }
  void Write(const std::string& name, const std::string& bytes) { WriteFileBytes(Path(name), bytes); }
  std::string Read(const std::string& name) const { return ReadFileBytes(Path(name)); }
  void MakeFifo(const std::string& name) { ASSERT_EQ(0, mkfifo(Path(name).c_str(), 0600)) << name; }

  LimitedResult Build(const std::vector<std::string>& args, long long limit = -1) {
    ChildOptions options;
    options.fileSizeLimit = limit;
    return Build(args, options);
  }
  LimitedResult Build(const std::vector<std::string>& args, ChildOptions options) {
    options.timeoutSeconds = 30;  // a hang shows as a kill
    return RunChild(LmkBuildPath(), args, Dir(), options);
  }
  LimitedResult Text(const std::vector<std::string>& args, ChildOptions options) {
    options.timeoutSeconds = 30;
    return RunChild(LmkTextPath(), args, Dir(), options);
  }
  LimitedResult Text(const std::vector<std::string>& args, long long limit = -1,
                     const std::string& input = "") {
    ChildOptions options;
    options.fileSizeLimit = limit;
    options.timeoutSeconds = 30;  // a hang shows as a kill
    options.input = input;
    return RunChild(LmkTextPath(), args, Dir(), options);
  }

  // An overlay made earlier under the output name, which no failed run may touch.
  std::string EarlierOverlay() {
    static const std::string bytes = [] {
      TempDir other;
      WriteFileBytes(other / "old.asc", PoiText(UniformWorldPoints(50, 7)));
      RunProcess(LmkBuildPath(), {"old.asc"}, other.path());
      return ReadFileBytes(other / "old.lmk");
    }();
    return bytes;
  }

  std::unique_ptr<TempDir> dir_ = std::make_unique<TempDir>();
};

// A write that fails for lack of room stops the build with the file's name
// and status 1; the earlier overlay stays whole, no work directory stays,
// and no icon is left half written.
TEST_F(Faults, FullDiskStopsTheBuildAndKeepsTheEarlierOverlay) {
  // The imported points stay in memory: the overlay is the first large file.
  // It fails at its start and just before its end, from either input; its
  // bytes are made in pieces on several threads and written in order.
  std::vector<TestPoint> points = UniformWorldPoints(3000, 11, ExtraStrings::kAll);
  std::string lmq;
  for (const TestPoint& p : UniformWorldPoints(3000, 12)) lmq += LmqPoint(p.x, p.y, p.name);
  auto overlaySize = [&](const std::string& input, const std::string& bytes) {
    Fresh();
    Write(input, bytes);
    EXPECT_EQ(0, Build({input}).status);
    return static_cast<long long>(Read("pois.lmk").size());
  };
  long long textOverlay = overlaySize("pois.asc", PoiText(points));
  long long lmqOverlay = overlaySize("pois.lmq", lmq);
  ASSERT_GT(std::min(textOverlay, lmqOverlay), 4 * 382);
  std::string textRead = std::to_string(points.size()) + " locations successfully read\n";
  const std::string overlayFails = "Creating file \"pois.bmp\"\nError, could not write file @WORK@/out/poi.9999\n";

  struct Case {
    const char* what;
    std::string input;
    std::string inputBytes;
    long long limit;
    std::string tail;  // the output after the heading
    bool iconWritten;
  } cases[] = {
      {"the overlay from text, at its start", "pois.asc", PoiText(points), 1000, textRead + overlayFails, true},
      {"the overlay from text, at its end", "pois.asc", PoiText(points), textOverlay - 1,
       textRead + overlayFails, true},
      {"the overlay from LMQ, at its start", "pois.lmq", lmq, 1000, overlayFails, true},
      {"the overlay from LMQ, at its end", "pois.lmq", lmq, lmqOverlay - 1, overlayFails, true},
      {"the icon", "pois.asc", "1 1 A\n", 100,
       "1 locations successfully read\n"
       "Creating file \"pois.bmp\"\n"
       "Error, could not write file pois.bmp\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Write(c.input, c.inputBytes);
    Write("pois.lmk", EarlierOverlay());
    LimitedResult r = Build({c.input}, c.limit);
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(MatchesWithWorkName(r.output, Heading(c.input, "pois", c.input == "pois.lmq") + c.tail))
        << r.output;
    EXPECT_EQ(EarlierOverlay(), Read("pois.lmk"));
    EXPECT_EQ(c.inputBytes, Read(c.input));
    EXPECT_TRUE(WorkDirectoriesIn(Dir()).empty());
    if (c.iconWritten) {
      EXPECT_EQ(382u, Read("pois.bmp").size());
    } else {
      EXPECT_FALSE(FileExists(Path("pois.bmp")));
    }
    EXPECT_EQ(c.iconWritten ? 3u : 2u, ListNames(Dir()).size());
  }
}

// A text output that runs out of room ends LmkText with "Can't write to" and
// 255, wherever the write fails: in the header, among the point lines, or in
// the summary at the close. The incomplete text is removed, so that a later
// run converts again, and the overlay is untouched.
TEST_F(Faults, FullDiskEndsTheDumpWithItsOwnMessage) {
  std::vector<TestPoint> points = UniformWorldPoints(2000, 21, ExtraStrings::kSome);
  Write("in.asc", PoiText(points));
  ASSERT_EQ(0, Build({"in.asc"}).status);
  std::string overlay = Read("in.lmk");
  LimitedResult whole = Text({"in.lmk", "whole.asc"});
  ASSERT_EQ(0, whole.status) << whole.output;
  std::string text = Read("whole.asc");
  ASSERT_GT(text.size(), 100000u);

  for (long long limit : {0LL, 100LL, static_cast<long long>(text.size() / 2),
                          static_cast<long long>(text.size() - 1)}) {
    SCOPED_TRACE(limit);
    RemoveFile(Path("out.asc"));
    LimitedResult r = Text({"in.lmk", "out.asc"}, limit);
    EXPECT_EQ(255, r.status);
    EXPECT_EQ(kTextBanner + "Converting in.lmk -> out.asc\nCan't write to out.asc\n", r.output);
    EXPECT_FALSE(FileExists(Path("out.asc")));
    EXPECT_EQ(overlay, Read("in.lmk"));
  }
  LimitedResult again = Text({"in.lmk", "out.asc"});
  EXPECT_EQ(0, again.status);
  EXPECT_EQ(text, Read("out.asc"));
}

// A directory, a FIFO whose writer writes nothing and an empty file as the
// builder's input: reported or read as empty, never a hang; the earlier
// overlay of that name stays, no work directory stays.
TEST_F(Faults, InputsThatAreNoOrdinaryFilesForTheBuilder) {
  ASSERT_TRUE(CreateDirectoryExclusive(Path("d.asc")));
  FifoFeeder f(Path("f.asc"), "");
  FifoFeeder g(Path("g.lmq"), "");
  Write("e.asc", "");
  Write("h.lmq", "");
  const std::string none = "Error, no locations read: no overlay written\n";
  struct Case {
    std::string input;
    std::string tail;
  } cases[] = {
      {"d.asc", "Error, could not open input file d.asc\n"},
      {"f.asc", "0 locations successfully read\nCreating file \"f.bmp\"\n" + none},
      {"g.lmq", "Creating file \"g.bmp\"\n" + none},
      {"e.asc", "0 locations successfully read\nCreating file \"e.bmp\"\n" + none},
      {"h.lmq", "Creating file \"h.bmp\"\n" + none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string base = c.input.substr(0, 1);
    Write(base + ".lmk", EarlierOverlay());
    LimitedResult r = Build({c.input});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(Heading(c.input, base, c.input.back() == 'q') + c.tail, r.output);
    EXPECT_EQ(EarlierOverlay(), Read(base + ".lmk"));
    EXPECT_TRUE(WorkDirectoriesIn(Dir()).empty());
  }
  EXPECT_EQ(PathKind::kDirectory, KindOfPath(Path("d.asc")));
  EXPECT_TRUE(ListNames(Path("d.asc")).empty());
}

// The same inputs for LmkText: the directory cannot be opened (255), the
// FIFO and the empty file convert to a text without points.
TEST_F(Faults, InputsThatAreNoOrdinaryFilesForTheDumper) {
  ASSERT_TRUE(CreateDirectoryExclusive(Path("d.lmk")));
  FifoFeeder fLmk(Path("f.lmk"), "");
  FifoFeeder fLmq(Path("f.lmq"), "");
  Write("e.lmk", "");
  auto emptyText = [](const std::string& input) {
    return "; Readable locations in " + input +
           "\r\n;\r\n; Longitude,    Latitude, \"Name\"\r\n"
           "; ========== ============ ==================================================\r\n\r\n"
           "\r\n; 0 record written, 0 deleted bytes ignored, 0 bytes not processed\r\n";
  };
  LimitedResult directory = Text({"d.lmk", "d.asc"});
  EXPECT_EQ(255, directory.status);
  EXPECT_EQ(kTextBanner + "Converting d.lmk -> d.asc\nCan't open d.lmk\n", directory.output);
  EXPECT_FALSE(FileExists(Path("d.asc")));
  for (const std::string input : {"f.lmk", "f.lmq", "e.lmk"}) {
    SCOPED_TRACE(input);
    std::string output = input + ".asc";
    LimitedResult r = Text({input, output});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(kTextBanner + "Converting " + input + " -> " + output + "\n", r.output);
    EXPECT_EQ(emptyText(input), Read(output));
  }
}

// Outputs that cannot be made, or whose name is taken by something that is
// not a regular file.
TEST_F(Faults, OutputsThatCannotBeMade) {
  Write("pois.asc", "1 1 A\n2 2 B\n");
  Write("afile", "user data");

  // Below a regular file: no work directory can be made there.
  LimitedResult below = Build({"pois.asc", "afile/pois"});
  EXPECT_EQ(1, below.status);
  EXPECT_TRUE(MatchesWithWorkName(below.output,
                                  BuildBanner() + "Error, could not create work directory afile/@WORK@\n"))
      << below.output;

  // The overlay's name is a directory: the finished overlay cannot take it.
  ASSERT_TRUE(CreateDirectoryExclusive(Path("pois.lmk")));
  LimitedResult directory = Build({"pois.asc"});
  EXPECT_EQ(1, directory.status);
  EXPECT_EQ(Heading("pois.asc", "pois", false) +
                "2 locations successfully read\nCreating file \"pois.bmp\"\n"
                "Error, could not write file pois.lmk\n",
            directory.output);
  EXPECT_EQ(PathKind::kDirectory, KindOfPath(Path("pois.lmk")));
  EXPECT_TRUE(ListNames(Path("pois.lmk")).empty());
  EXPECT_TRUE(WorkDirectoriesIn(Dir()).empty());

  // The icon's name is a FIFO: it counts as an existing icon, without a hang.
  MakeFifo("fifo.bmp");
  LimitedResult icon = Build({"pois.asc", "fifo"});
  EXPECT_EQ(0, icon.status);
  EXPECT_EQ(Heading("pois.asc", "fifo", false) +
                "2 locations successfully read\nFile \"fifo.bmp\" already exists, not overwritten\n",
            icon.output);
  EXPECT_EQ("", VerifyOverlay(Read("fifo.lmk"), {{100000, 100000, "A", "", ""}, {200000, 200000, "B", "", ""}}));

  // LmkText: below a regular file, and an output name taken by a FIFO.
  LimitedResult textBelow = Text({"fifo.lmk", "afile/out.asc"});
  EXPECT_EQ(255, textBelow.status);
  EXPECT_EQ(kTextBanner + "Converting fifo.lmk -> afile/out.asc\nCan't write to afile/out.asc\n",
            textBelow.output);
  MakeFifo("out.asc");
  LimitedResult textFifo = Text({"fifo.lmk", "out.asc"}, -1, "\n");
  EXPECT_EQ(1, textFifo.status);
  EXPECT_EQ(kTextBanner + "Converting fifo.lmk -> out.asc\n\tAlready exists: out.asc\n"
                          "Note: 0 files converted, 1 files failed\n",
            textFifo.output);

  EXPECT_EQ("user data", Read("afile"));
  EXPECT_EQ((std::vector<std::string>{"afile", "fifo.bmp", "fifo.lmk", "out.asc", "pois.asc", "pois.bmp",
                                      "pois.lmk"}),
            ListNames(Dir()));
}

// Anything at LmkText's output name counts as existing and is neither read,
// followed nor written: a dangling link (whose target a crafted overlay
// would otherwise create), a link to a file, a directory, a file the user
// cannot read. Run as an unprivileged user, to whom the mode-0200 file is
// unreadable: as root the test drops to "nobody" and fails if it cannot.
TEST_F(Faults, AnythingAtTheTextNameCountsAsExisting) {
  ChildOptions options;
  TempDir programDir;
  std::string error;
  const std::string program = UnprivilegedProgram(LmkTextPath(), Dir(), programDir.path(), &options, &error);
  ASSERT_FALSE(program.empty()) << error;
  Write("in.lmk", EarlierOverlay());
  Write("mine.asc", "mine");
  Write("unreadable.asc", "mine");
  ASSERT_EQ(0, chmod(Path("unreadable.asc").c_str(), 0200));
  ASSERT_EQ(0, symlink("target.asc", Path("dangling.asc").c_str()));
  ASSERT_EQ(0, symlink("mine.asc", Path("link.asc").c_str()));
  ASSERT_TRUE(CreateDirectoryExclusive(Path("adir.asc")));
  if (!options.user.empty()) {
    // The files stay root's: the unreadable one is unreadable to nobody.
    ASSERT_EQ(0, chmod(Dir().c_str(), 0777));
  }

  for (const char* name : {"dangling.asc", "unreadable.asc", "link.asc", "adir.asc"}) {
    SCOPED_TRACE(name);
    options.timeoutSeconds = 30;
    LimitedResult r = RunChild(program, {"in.lmk", name}, Dir(), options);
    ASSERT_NE(kChildSetupFailed, r.status) << r.output;
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(kTextBanner + "Converting in.lmk -> " + name + "\n\tAlready exists: " + name +
                  "\nNote: 0 files converted, 1 files failed\n",
              r.output);
  }
  EXPECT_FALSE(FileExists(Path("target.asc")));
  EXPECT_EQ("mine", Read("mine.asc"));
  EXPECT_EQ("mine", Read("unreadable.asc"));
  EXPECT_TRUE(ListNames(Path("adir.asc")).empty());
  EXPECT_EQ((std::vector<std::string>{"adir.asc", "dangling.asc", "in.lmk", "link.asc", "mine.asc",
                                      "unreadable.asc"}),
            ListNames(Dir()));
}

// Faults the disk reports, each with its own message: a read error of either
// program's input is not taken for its end, a work directory that cannot be
// removed is reported and the run's status stays.
TEST_F(Faults, ReadErrorsAndLeftWorkAreReported) {
  auto fault = [](const std::string& setting) {
    ChildOptions options;
    options.environment = {"LMK_FAULT=" + setting};
    return options;
  };
  Write("in.lmk", EarlierOverlay());
  std::string lmq;
  for (const TestPoint& p : UniformWorldPoints(100, 13)) lmq += LmqPoint(p.x, p.y, p.name);
  Write("in.lmq", lmq);
  // Files larger than one read: the second read fails partway, most likely
  // inside a record, after many lines have been written.
  {
    TempDir other;
    WriteFileBytes(other / "big.asc", PoiText(UniformWorldPoints(60000, 15)));
    ASSERT_EQ(0, RunProcess(LmkBuildPath(), {"big.asc"}, other.path()).status);
    Write("big.lmk", ReadFileBytes(other / "big.lmk"));
  }
  std::string bigLmq;
  for (const TestPoint& p : UniformWorldPoints(100000, 16)) bigLmq += LmqPoint(p.x, p.y, p.name);
  Write("big.lmq", bigLmq);
  const std::vector<std::string> inputs = {"big.lmk", "big.lmq", "in.lmk", "in.lmq"};
  for (const char* input : {"big.lmk", "big.lmq"}) {
    TempDir traceDir;
    ChildOptions traced;
    traced.environment = {"LMK_FAULT_TRACE=" + (traceDir / "trace")};
    ASSERT_EQ(0, Text({input, "whole.asc"}, traced).status);
    RemoveFile(Path("whole.asc"));
    std::string trace = "\n" + ReadFileBytes(traceDir / "trace");
    std::size_t reads = 0;
    for (std::size_t at = trace.find("\nread "); at != std::string::npos; at = trace.find("\nread ", at + 1)) ++reads;
    ASSERT_GT(reads, 2u) << input << " is read in one go: the second read would not fail partway";
  }
  for (const std::string& input : inputs) {
    for (const char* setting : {"read:1", "read:2", "read:2+"}) {
      SCOPED_TRACE(input + " " + setting);
      LimitedResult r = Text({input, "out.asc"}, fault(setting));
      EXPECT_EQ(255, r.status);
      EXPECT_EQ(kTextBanner + "Converting " + input + " -> out.asc\nCan't read " + input + "\n", r.output);
      EXPECT_EQ(inputs, ListNames(Dir()));
    }
  }

  Fresh();
  Write("pois.asc", PoiText(UniformWorldPoints(300, 14)));
  Write("pois.lmk", EarlierOverlay());
  for (const char* setting : {"read:1", "read:2+"}) {
    SCOPED_TRACE(setting);
    LimitedResult r = Build({"pois.asc"}, fault(setting));
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(MatchesWithWorkName(r.output, Heading("pois.asc", "pois", false) +
                                                  "Error, could not read input file pois.asc\n"))
        << r.output;
    EXPECT_FALSE(FileExists(Path("pois.bmp")));
    EXPECT_EQ(EarlierOverlay(), Read("pois.lmk"));
    EXPECT_TRUE(WorkDirectoriesIn(Dir()).empty());
  }

  // Every removal fails from the first one on: the overlay is made, the
  // status stays 0, and the work directory that stays is named.
  Write("pois.bmp", "an icon of the user's");
  LimitedResult r = Build({"pois.asc"}, fault("unlink:1+"));
  EXPECT_EQ(0, r.status);
  std::vector<std::string> left = WorkDirectoriesIn(Dir());
  ASSERT_EQ(1u, left.size());
  EXPECT_TRUE(MatchesWithWorkName(r.output, Heading("pois.asc", "pois", false) +
                                                "300 locations successfully read\n"
                                                "File \"pois.bmp\" already exists, not overwritten\n"
                                                "Error, could not remove work directory @WORK@\n"))
      << r.output;
  EXPECT_NE(std::string::npos, r.output.find(left[0]));
  EXPECT_TRUE(CheckLmkFile(Read("pois.lmk"), 2).ok);
  EXPECT_NE(EarlierOverlay(), Read("pois.lmk"));
}

// Standard output that cannot be written (a full disk) is a failure, as
// with every other output; the run's files are still made and its work
// removed.
TEST_F(Faults, StandardOutputThatFailsEndsNonZero) {
  Write("pois.asc", "1 1 A\n2 2 B\n");
  Write("in.lmk", EarlierOverlay());
  ChildOptions full;
  full.outputFile = "/dev/full";
  LimitedResult build = Build({"pois.asc"}, full);
  EXPECT_EQ(1, build.status) << build.output;
  EXPECT_EQ("", VerifyOverlay(Read("pois.lmk"), {{100000, 100000, "A", "", ""}, {200000, 200000, "B", "", ""}}));
  LimitedResult text = Text({"in.lmk", "in.asc"}, full);
  EXPECT_EQ(255, text.status) << text.output;
  EXPECT_TRUE(FileExists(Path("in.asc")));
  EXPECT_TRUE(WorkDirectoriesIn(Dir()).empty());
}

#if defined(__SANITIZE_ADDRESS__)
#define LMK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LMK_SANITIZED 1
#endif
#endif

// LmkText under an address space limit (ulimit -v) that rises in small
// steps: at each, it does not start at all, or it converts the file, or it
// says "ERROR: not enough memory" with -1 and leaves no text behind. It
// never dies of the failure.
TEST_F(Faults, LowMemoryEndsTheDumpWithItsMessage) {
#if defined(LMK_SANITIZED)
  GTEST_SKIP() << "a sanitized program reserves terabytes of address space and starts under no such limit";
#else
  Write("in.lmk", EarlierOverlay());
  LimitedResult whole = Text({"in.lmk", "whole.asc"}, ChildOptions());
  ASSERT_EQ(0, whole.status);
  const std::string text = Read("whole.asc");
  RemoveFile(Path("whole.asc"));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string output;  // the text made
    std::string shown;   // the input as messages and header show it
  } cases[] = {
      {"one file", {"in.lmk", "out.asc"}, "out.asc", "in.lmk"},
      {"batch", {}, "in.asc", Path("in.lmk")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expectedText = text;
    expectedText.replace(expectedText.find("in.lmk"), 6, c.shown);
    const std::string converting = kTextBanner + "Converting " + c.shown + " -> " +
                                   (c.args.empty() ? Path(c.output) : c.output) + "\n";
    int refused = 0, converted = 0;
    for (long long limit = 4 << 20; limit <= 32 << 20 && converted < 4; limit += 32 << 10) {
      SCOPED_TRACE(limit);
      ChildOptions options;
      options.addressSpaceLimit = limit;
      LimitedResult r = Text(c.args, options);
      if (r.status == 127 && r.output.find("LmkText") != 0) {
        // The loader could not map the program and its libraries.
        EXPECT_EQ(0, refused + converted) << "a limit that let it start before stops it now";
      } else if (r.status == 255) {
        ++refused;
        const std::string message = "ERROR: not enough memory\n";
        ASSERT_GE(r.output.size(), message.size()) << r.output;
        EXPECT_EQ(message, r.output.substr(r.output.size() - message.size()));
        EXPECT_EQ(0u, converting.rfind(r.output.substr(0, r.output.size() - message.size()), 0)) << r.output;
      } else {
        ASSERT_EQ(0, r.status) << r.output;
        ++converted;
        EXPECT_EQ(converting, r.output);
        EXPECT_EQ(expectedText, Read(c.output));
        RemoveFile(Path(c.output));
      }
      ASSERT_EQ((std::vector<std::string>{"in.lmk"}), ListNames(Dir()));
    }
    ::testing::Test::RecordProperty(std::string(c.what) + " refused", refused);
    EXPECT_GT(refused, 0);
    EXPECT_GT(converted, 0);
  }
#endif
}

}  // namespace
}  // namespace lmk::test

#endif  // !_WIN32
