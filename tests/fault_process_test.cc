// Both programs as processes under faults of their surroundings: a disk that
// fills while a file is written, inputs that are no regular files, outputs
// that cannot be made. Each case checks what the user sees and that no file
// of the user's is lost or left half written.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/platform/platform.h"
#include "tests/child_process.h"
#include "tests/lmk_checker.h"
#include "tests/point_generators.h"
#include "tests/test_support.h"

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

// The category work file the builder writes for these points: one entry of
// 12 bytes and three zero-terminated strings each, then a 20-byte trailer.
std::int64_t CategoryFileSize(const std::vector<TestPoint>& points) {
  std::int64_t size = 20;
  for (const TestPoint& p : points) {
    size += 15 + static_cast<std::int64_t>(p.name.size() + p.second.size() + p.third.size());
  }
  return size;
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
    options.timeoutSeconds = 30;  // a hang shows as a kill
    return RunChild(LmkBuildPath(), args, Dir(), options);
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
  // Extended records make the overlay larger than the category file, so a
  // limit of exactly the category file's size fails the overlay alone.
  std::vector<TestPoint> points = UniformWorldPoints(3000, 11, ExtraStrings::kAll);
  std::string lmq;
  for (const TestPoint& p : UniformWorldPoints(3000, 12)) lmq += LmqPoint(p.x, p.y, p.name);
  std::int64_t category = CategoryFileSize(points);
  ASSERT_GT(category, 2 * 382);

  struct Case {
    const char* what;
    std::string input;
    std::string inputBytes;
    long long limit;
    std::string tail;  // the output after the heading
    bool iconWritten;
  } cases[] = {
      {"text import into the work file", "pois.asc", PoiText(points), category / 2,
       std::to_string(points.size()) + " locations successfully read\n"
           "Error, could not write file @WORK@/intermediate/poi.9999\n",
       false},
      {"LMQ import into the work file", "pois.lmq", lmq, 1000,
       "Error, could not write file @WORK@/intermediate/poi.9999\n", false},
      {"the overlay", "pois.asc", PoiText(points), category,
       std::to_string(points.size()) + " locations successfully read\n"
           "Creating file \"pois.bmp\"\n"
           "Error, could not write file @WORK@/out/poi.9999\n",
       true},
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

// A directory, a FIFO without a writer and an empty file as the builder's
// input: reported or read as empty, never a hang; the earlier overlay of that
// name stays, no work directory stays.
TEST_F(Faults, InputsThatAreNoOrdinaryFilesForTheBuilder) {
  ASSERT_TRUE(CreateDirectoryExclusive(Path("d.asc")));
  MakeFifo("f.asc");
  MakeFifo("g.lmq");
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
  MakeFifo("f.lmk");
  MakeFifo("f.lmq");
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

}  // namespace
}  // namespace lmk::test

#endif  // !_WIN32
