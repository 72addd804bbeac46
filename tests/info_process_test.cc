// LmkInfo run as a process: the summary, --check with its statuses and
// fault lines, --points against the dump, --json read back by Python's json,
// and --svg parsed as XML and rendered.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>
#endif
#include "lib/platform/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/lmk_checker.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

ProcessResult Info(const std::vector<std::string>& args, const std::string& dir) {
  return RunProcessSplit(LmkInfoPath(), args, dir);
}

// Builds `name`.lmk in `dir` from POI text with LmkBuild.
std::string Build(const TempDir& dir, const std::string& name, const std::string& text) {
  WriteFileBytes(dir / (name + ".asc"), text);
  ProcessResult r = RunProcess(LmkBuildPath(), {name + ".asc"}, dir.path());
  EXPECT_EQ(0, r.status) << r.output;
  return ReadFileBytes(dir / (name + ".lmk"));
}

std::string ExampleText() { return ReadFileBytes(SourceDir() + "/examples/pois.asc"); }

// "%.5f" of a value in 1e-5 degree, as the summary shows it.
std::string Degrees(std::int64_t units) {
  std::string s = FormatDegrees(static_cast<std::int32_t>(units));
  return s.substr(s.find_first_not_of(' '));
}

#if !defined(_WIN32)
std::string FindTool(const std::string& name) { return lmk::test::ProgramOnPath(name); }

#define REQUIRE_TOOL(var, name)                                        \
  const std::string var = FindTool(name);                              \
  if (var.empty()) GTEST_SKIP() << name << " is not installed (CI installs it)"
#endif

// The summary of LmkBuild's overlay of the example, figure by figure from
// the tests' own checker, and of the smallest overlays.
TEST(InfoProcess, SummaryOfTheExample) {
  TempDir dir;
  const std::string overlay = Build(dir, "pois", ExampleText());
  LmkCheckResult c = CheckLmkFile(overlay, 3);
  ASSERT_TRUE(c.ok) << c.error;
  std::int64_t west = INT64_MAX, east = INT64_MIN, south = INT64_MAX, north = INT64_MIN;
  for (const CheckedPoint& p : c.points) {
    west = std::min<std::int64_t>(west, p.point.x);
    east = std::max<std::int64_t>(east, p.point.x);
    south = std::min<std::int64_t>(south, p.point.y);
    north = std::max<std::int64_t>(north, p.point.y);
  }
  const std::string n = std::to_string(c.points.size());
  const std::string expected =
      "file          pois.lmk\n"
      "kind          LMK\n"
      "size          " + std::to_string(overlay.size()) + " bytes\n"
      "records       " + std::to_string(c.areaCount + static_cast<std::int64_t>(c.points.size())) + ": " +
      std::to_string(c.areaCount) + " area, 0 point, " + n + " extended point, 0 deleted\n"
      "points        " + n + "\n"
      "areas         " + std::to_string(c.areaCount) + "\n"
      "depth         " + std::to_string(c.maxDepth) + "\n"
      "leaves        " + std::to_string(c.leafCount) + ", the largest with " + std::to_string(c.largestLeaf) +
      " points\n"
      "point type    3 (extended point)\n"
      "root box      west " + Degrees(c.rootBox.west) + ", south " + Degrees(c.rootBox.south) + ", east " +
      Degrees(c.rootBox.east) + ", north " + Degrees(c.rootBox.north) + "\n"
      "point bounds  longitude " + Degrees(west) + " to " + Degrees(east) + ", latitude " + Degrees(south) +
      " to " + Degrees(north) + "\n"
      "deleted       0 records, 0 bytes\n";
  ProcessResult r = Info({"pois.lmk"}, dir.path());
  EXPECT_EQ(0, r.status) << r.errors;
  EXPECT_EQ(expected, r.output);
  EXPECT_EQ("", r.errors);
  EXPECT_EQ("19", n);
}

TEST(InfoProcess, SummaryOfSmallOverlays) {
  TempDir dir;
  // The 25 points at one place: five levels of areas, sizes 105 + 25p.
  std::string text;
  for (int i = 0; i < 25; ++i) text += "0.00100 , 0.00050 , \"P\"\n";
  const std::string deep = Build(dir, "deep", text);
  ASSERT_EQ(deep, OnePlaceFile(25));
  ProcessResult r = Info({"deep.lmk"}, dir.path());
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(
      "file          deep.lmk\n"
      "kind          LMK\n"
      "size          480 bytes\n"
      "records       30: 5 area, 25 point, 0 extended point, 0 deleted\n"
      "points        25\n"
      "areas         5\n"
      "depth         5\n"
      "leaves        1, the largest with 25 points\n"
      "point type    2 (point)\n"
      "root box      west 0.00098, south 0.00048, east 0.00102, north 0.00052\n"
      "point bounds  longitude 0.00100 to 0.00100, latitude 0.00050 to 0.00050\n"
      "deleted       0 records, 0 bytes\n",
      r.output);

  // One place: the root, one half and one quarter.
  Build(dir, "one", "-0.12755 , 51.50735 , \"London\" , \"Charing Cross\"\n");
  r = Info({"one.lmk"}, dir.path());
  EXPECT_EQ(0, r.status);
  for (const char* line : {"size          98 bytes\n", "records       4: 3 area, 0 point, 1 extended point, 0 deleted\n",
                           "depth         3\n", "leaves        1, the largest with 1 point\n",
                           "root box      west -0.12757, south 51.50733, east -0.12753, north 51.50737\n",
                           "point bounds  longitude -0.12755 to -0.12755, latitude 51.50735 to 51.50735\n"}) {
    EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
  }

  // An empty file: well formed, nothing in it.
  WriteFileBytes(dir / "empty.lmk", "");
  r = Info({"empty.lmk"}, dir.path());
  EXPECT_EQ(0, r.status);
  for (const char* line : {"size          0 bytes\n", "points        0\n", "depth         0\n", "leaves        0\n"}) {
    EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
  }
  EXPECT_NE(r.output.find("root box      none\npoint bounds  none\n"), std::string::npos) << r.output;
}

// A file cut short: the figures of what could be read, then the error on
// standard error, status 1.
TEST(InfoProcess, FileThatCannotBeReadWhole) {
  TempDir dir;
  const std::string overlay = Build(dir, "pois", ExampleText());
  WriteFileBytes(dir / "cut.lmk", overlay.substr(0, overlay.size() - 10));
  ProcessResult r = Info({"cut.lmk"}, dir.path());
  EXPECT_EQ(1, r.status);
  EXPECT_NE(r.output.find("points        18\n"), std::string::npos) << r.output;
  EXPECT_EQ(0u, r.errors.find("LmkInfo: cut.lmk: offset "));
  EXPECT_EQ(1, std::count(r.errors.begin(), r.errors.end(), '\n')) << r.errors;
}

struct FaultCase {
  const char* what;
  std::string bytes;
  bool lmq;
  int rule;
  std::int64_t offset;
  int status;
};

std::string Replaced(std::string bytes, std::size_t at, const std::string& with) {
  return bytes.replace(at, with.size(), with);
}

// One fault planted per rule: LmkInfo --check names that rule at that
// offset, and ends with 1 for a format rule, 3 for a shape or import rule.
// In the one-point tree the root is at 0, the eastern half at 21, the
// northern quarter at 42 and its first point at 63.
std::vector<FaultCase> FaultCases() {
  const std::string a = Point2(100, 50, "a");  // 15 bytes
  const std::string one = OnePointFile({a});
  const std::string lmqPoint = LmqPoint(11, 512345, 5212345, "Dom");
  return {
      {"a file ending inside a record head", one + std::string(2, '\0'), false, 1, 78, 1},
      {"an unknown record type", Replaced(one, 63, "\x07"), false, 2, 63, 1},
      {"a point record below 14 bytes", OnePointFile({WithSize(a, 13)}), false, 3, 63, 1},
      {"a root reaching past the file", WithSize(one, 79), false, 4, 0, 1},
      {"an area ending in 3 bytes too few for a record", WithSize(one, 81) + "xyz", false, 5, 0, 1},
      {"an empty file", "", false, 11, 0, 3},
      {"a quarter that holds nothing", Area(kRoot, {Area(kEastHalf, {Area(kNorthQuarter, {})})}), false, 12, 42, 3},
      {"a half that is no cut of the root", Area(kRoot, {Area({103, 52, 100, 48}, {Area(kNorthQuarter, {a})})}),
       false, 13, 21, 3},
      {"the western half after the eastern one",
       Area(kRoot, {Area(kEastHalf, {Area(kNorthQuarter, {a})}), Area(kWestHalf, {Area({100, 52, 98, 50}, {Point2(99, 50, "w")})})}),
       false, 14, 78, 3},
      {"points in descending longitude", OnePointFile({Point2(101, 50, "a"), Point2(100, 50, "b")}), false, 15, 78, 3},
      {"a point outside its leaf", OnePointFile({Point2(100, 49, "a")}), false, 16, 63, 3},
      {"a leaf of 21 points that should be divided", OnePointFile(Repeat(a, 21)), false, 17, 42, 3},
      {"a point record above 1,029 bytes", OnePointFile({Point2(100, 50, std::string(1016, 'n'))}), false, 18, 63, 3},
      {"two point types", OnePointFile({a, Point3(100, 50, "b", "", "")}), false, 19, 78, 3},
      {"an LMQ record cut short", lmqPoint + lmqPoint.substr(0, 7), true, 21, 14, 1},
      {"an LMQ point without coordinates", lmqPoint + LmqRecord(1, "\1\2\3\4\5"), true, 22, 14, 1},
      {"an LMQ name without its zero byte", LmqRecord(11, Le32(5) + Le32(6) + "abc") + lmqPoint, true, 23, 0, 1},
      {"an LMQ body longer than its name", lmqPoint + LmqRecord(11, Le32(5) + Le32(6) + "ab" + std::string(3, '\0')), true,
       23, 14, 1},
      {"LMQ coordinates the tree cannot hold", lmqPoint + LmqPoint(1, 300000000, 5, "far"), true, 31, 14, 3},
      {"an LMQ name too long for a record", LmqPoint(11, 5, 6, std::string(1014, 'n')) + lmqPoint, true, 32, 0, 3},
      {"an LMQ file without points", LmqRecord(0, "gone"), true, 33, 0, 3},
  };
}

TEST(InfoProcess, CheckFindsEachPlantedFault) {
  TempDir dir;
  for (const FaultCase& c : FaultCases()) {
    const std::string name = c.lmq ? "planted.lmq" : "planted.lmk";
    WriteFileBytes(dir / name, c.bytes);
    ProcessResult r = Info({"--check", name}, dir.path());
    EXPECT_EQ(c.status, r.status) << c.what << "\n" << r.output << r.errors;
    const std::string line = name + ": offset " + std::to_string(c.offset) + ": rule " + std::to_string(c.rule) + ": ";
    EXPECT_NE(r.output.find("\n" + line), std::string::npos) << c.what << ": no line " << line << "\n" << r.output;
  }
}

TEST(InfoProcess, CheckOfSoundFilesAndTheFaultCount) {
  TempDir dir;
  Build(dir, "pois", ExampleText());
  ProcessResult r = Info({"--check", "pois.lmk"}, dir.path());
  EXPECT_EQ(0, r.status) << r.output;
  EXPECT_NE(r.output.find("\ncheck         sound: no rule is broken\n"), std::string::npos) << r.output;
  EXPECT_EQ("", r.errors);

  WriteFileBytes(dir / "p.lmq", LmqPoint(11, 512345, 5212345, "Dom") + LmqRecord(0, "x") + LmqPoint(1, 51234, 521234, "Old"));
  r = Info({"--check", "p.lmq"}, dir.path());
  EXPECT_EQ(0, r.status) << r.output;

  // 30 points outside their leaf, which should also have been divided: 31
  // faults, 20 of them shown.
  WriteFileBytes(dir / "many.lmk", OnePointFile(Repeat(Point2(100, 49, "a"), 30)));
  r = Info({"--check", "many.lmk"}, dir.path());
  EXPECT_EQ(3, r.status);
  EXPECT_NE(r.output.find("check         31 faults, well formed but not as LmkBuild makes it\n"), std::string::npos)
      << r.output;
  std::size_t lines = 0;
  for (std::size_t at = r.output.find("\nmany.lmk: offset "); at != std::string::npos;
       at = r.output.find("\nmany.lmk: offset ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(20u, lines);
  EXPECT_NE(r.output.find("\nand 11 more faults\n"), std::string::npos) << r.output;

  // Beyond the 10,000 faults the check keeps, a format fault further on is
  // still found: status 1.
  WriteFileBytes(dir / "worse.lmk", OnePointFile(Repeat(Point2(100, 49, "a"), 10001)) + std::string(2, '\0'));
  r = Info({"--check", "worse.lmk"}, dir.path());
  EXPECT_EQ(1, r.status);
  EXPECT_NE(r.output.find("check         at least 10001 faults, a format rule is broken\n"), std::string::npos)
      << r.output.substr(0, 2000);
  EXPECT_NE(r.output.find("\nand at least 9981 more faults\n"), std::string::npos);
}

TEST(InfoProcess, UsageAndOpenErrors) {
  TempDir dir;
  WriteFileBytes(dir / "a.lmk", OnePointFile({Point2(100, 50, "a")}));
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  const Case cases[] = {
      {{}, "LmkInfo: no overlay file given\n"},
      {{"a.lmk", "--check"}, "LmkInfo: options come before the file: --check\n"},
      {{"--frobnicate", "a.lmk"}, "LmkInfo: unknown option --frobnicate\n"},
      {{"--points", "1,2", "a.lmk"},
       "LmkInfo: bad box \"1,2\": give W,S,E,N in decimal degrees, such as 4.5,51.9,5.5,52.5\n"},
      {{"missing.lmk"}, "LmkInfo: missing.lmk: no such file\n"},
      {{"--check", "."}, "LmkInfo: .: is a directory, not an overlay file\n"},
      {{"--overlay-encoding=EBCDIC", "a.lmk"}, "LmkInfo: unknown encoding EBCDIC\n"},
      {{"--overlay-encoding"}, "LmkInfo: option --overlay-encoding needs a value\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = Info(c.args, dir.path());
    EXPECT_EQ(2, r.status) << c.firstLine;
    EXPECT_EQ(0u, r.errors.find(c.firstLine)) << r.errors;
    EXPECT_EQ("", r.output) << c.firstLine;
  }
  ProcessResult version = Info({"--version"}, dir.path());
  EXPECT_EQ(0, version.status);
  EXPECT_EQ("LmkInfo 1.1\n", version.output);
  ProcessResult help = Info({"--help"}, dir.path());
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(0u, help.output.find("Usage: LmkInfo [--check] [--json] [--points W,S,E,N] [--svg OUT.svg] FILE\n"));
  for (const char* part : {"\n  -h, --help ", "\n      --version ", "\nExit status:\n"}) {
    EXPECT_NE(help.output.find(part), std::string::npos) << part;
  }
}

// The units of a "%10.5f" number of the dump, exactly.
std::int64_t Units(const std::string& text) {
  std::string digits;
  for (char ch : text) {
    if (ch != ' ' && ch != '.') digits += ch;
  }
  return std::stoll(digits);
}

// The point lines of a dump, and each line's coordinates.
struct DumpLine {
  std::string line;
  std::int64_t x, y;
};

std::vector<DumpLine> DumpedPoints(const TempDir& dir, const std::string& overlay, int status = 0) {
  const std::string text = overlay + ".txt";
  ProcessResult r = RunProcess(LmkTextPath(), {overlay, text}, dir.path());
  EXPECT_EQ(status, r.status) << r.output;
  std::vector<DumpLine> lines;
  std::istringstream in(ReadFileBytes(dir / text));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';' || line == "\r") continue;
    std::size_t comma = line.find(" , ");
    std::size_t second = line.find(" , ", comma + 3);
    std::int64_t x = Units(line.substr(0, comma)), y = Units(line.substr(comma + 3, second - comma - 3));
#if defined(_WIN32)
    // Read back as console text, the line ends in "\n" alone; one written in
    // text mode, "\r\r\n", would read as "\r\n".
    if (!line.empty() && line.back() == '\r') line.pop_back();
#endif
    lines.push_back({line + "\n", x, y});
  }
  return lines;
}

// The text of a value 1e-6 degree below `units` (1e-5 degree).
std::string JustBelow(std::int64_t units) {
  if (units > 0) return Degrees(units - 1) + "9";
  return units == 0 ? "-0.000001" : Degrees(units) + "1";
}

// --points gives exactly the dump's lines inside the box, in the same
// order; edges given with more decimals than the format keeps round up.
// --overlay-encoding names how the JSON reads the stored strings; the
// POI text lines of --points keep the stored bytes.
TEST(InfoProcess, OverlayEncodingReadsTheStringsOfTheJson) {
  TempDir dir;
  WriteFileBytes(dir / "a.lmk", OnePointFile({Point2(100, 50, "Z\xFCrich \x9F")}));
  struct Case {
    std::vector<std::string> options;
    std::string name;
  };
  const Case cases[] = {
      {{}, "\"name\": \"Zürich Ÿ\""},
      {{"--overlay-encoding=CP1250"}, "\"name\": \"Zürich ź\""},
      {{"--overlay-encoding", "iso88592"}, "\"name\": \"Zürich \xC2\x9F\""},
      {{"--overlay-encoding=UTF-8"}, "\"name\": \"Zürich Ÿ\""},  // not UTF-8: read as CP1252
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    for (const char* arg : {"--json", "--points", "-180,-90,180,90", "a.lmk"}) args.push_back(arg);
    ProcessResult r = Info(args, dir.path());
    EXPECT_EQ(0, r.status) << r.errors;
    EXPECT_NE(std::string::npos, r.output.find(c.name)) << r.output;
    std::vector<std::string> textArgs = c.options;
    for (const char* arg : {"--points", "-180,-90,180,90", "a.lmk"}) textArgs.push_back(arg);
    ProcessResult text = Info(textArgs, dir.path());
    EXPECT_EQ(0, text.status) << text.errors;
    EXPECT_NE(std::string::npos, text.output.find("\"Z\xFCrich \x9F\"")) << text.output;
  }
}

TEST(InfoProcess, PointsOfABoxAreTheFilteredDump) {
  TempDir dir;
  std::vector<TestPoint> points = ClusteredPoints(4000, 17, 6, 300000, ExtraStrings::kSome);
  const std::vector<TestPoint> world = UniformWorldPoints(2000, 5, ExtraStrings::kSome);
  points.insert(points.end(), world.begin(), world.end());
  Build(dir, "many", PoiText(points));
  const std::vector<DumpLine> dump = DumpedPoints(dir, "many.lmk");
  ASSERT_EQ(points.size(), dump.size());

  const TestPoint& p = points[10];
  const TestPoint& q = points[20];
  struct Box {
    std::string text;
    std::int64_t west, south, east, north;
  };
  const std::vector<Box> boxes = {
      {"-180,-90,180,90", -18000000, -9000000, 18000000, 9000000},
      {"0,0,0,0", 0, 0, 0, 0},
      // A point on the west and south edges is inside; on the east or north
      // edge, outside.
      {Degrees(p.x) + "," + Degrees(p.y) + "," + Degrees(p.x + 200000) + "," + Degrees(p.y + 200000), p.x, p.y,
       p.x + 200000, p.y + 200000},
      {Degrees(q.x - 300000) + "," + Degrees(q.y - 300000) + "," + Degrees(q.x) + "," + Degrees(q.y), q.x - 300000,
       q.y - 300000, q.x, q.y},
      // 1e-6 degree below an edge rounds up onto it.
      {JustBelow(p.x) + "," + JustBelow(p.y) + "," + JustBelow(p.x + 1) + "," + JustBelow(p.y + 1), p.x, p.y,
       p.x + 1, p.y + 1},
      {"-10.5,-20.25,30.125,40", -1050000, -2025000, 3012500, 4000000},
  };
  for (const Box& box : boxes) {
    std::string expected;
    std::size_t inside = 0;
    for (const DumpLine& d : dump) {
      if (d.x >= box.west && d.x < box.east && d.y >= box.south && d.y < box.north) {
        expected += d.line;
        ++inside;
      }
    }
    // Only the box without room is empty.
    EXPECT_EQ(box.west == box.east, inside == 0) << box.text;
    ProcessResult r = Info({"--points", box.text, "many.lmk"}, dir.path());
    EXPECT_EQ(0, r.status) << box.text << r.errors;
    EXPECT_EQ(expected, r.output) << box.text << ": " << inside << " points expected";
  }

  // A damaged overlay gives the points that LmkText reads of it, then the
  // fault and status 1: one cut short, whose root reaches past the end, in
  // the world box and in a small one, and one with a record of an unknown
  // type among its points (LmkText: -6) in the world box, which reads every
  // area (a small box that misses the damaged area never sees it).
  const std::string whole = ReadFileBytes(dir / "many.lmk");
  LmkCheckResult shape = CheckLmkFile(whole, 3);
  ASSERT_TRUE(shape.ok) << shape.error;
  const std::int64_t middle = shape.points[shape.points.size() / 2].offset;
#if defined(_WIN32)
  const int unknownTypeStatus = -6;  // the whole 32-bit exit code
#else
  const int unknownTypeStatus = -6 & 0xFF;
#endif
  struct Damage {
    const char* name;
    std::string bytes;
    int dumpStatus;
    std::string error;
    bool smallBox;
  };
  const Damage damages[] = {
      {"cut.lmk", whole.substr(0, static_cast<std::size_t>(middle) + 9), 0,
       "offset " + std::to_string(middle) + ": the data ends inside a record's body", true},
      {"unknown.lmk", Replaced(whole, static_cast<std::size_t>(middle), "\x07"), unknownTypeStatus,
       "offset " + std::to_string(middle) + ": unknown record type 7", false},
  };
  for (const Damage& d : damages) {
    WriteFileBytes(dir / d.name, d.bytes);
    const std::vector<DumpLine> read = DumpedPoints(dir, d.name, d.dumpStatus);
    ASSERT_GT(read.size(), 1000u) << d.name;
    std::vector<Box> damageBoxes = {boxes[0]};
    if (d.smallBox) {
      const DumpLine& p = read[read.size() / 3];
      damageBoxes.push_back({Degrees(p.x - 50000) + "," + Degrees(p.y - 50000) + "," + Degrees(p.x + 50000) + "," +
                                 Degrees(p.y + 50000),
                             p.x - 50000, p.y - 50000, p.x + 50000, p.y + 50000});
    }
    for (const Box& box : damageBoxes) {
      std::string expected;
      for (const DumpLine& line : read) {
        if (line.x >= box.west && line.x < box.east && line.y >= box.south && line.y < box.north) {
          expected += line.line;
        }
      }
      ASSERT_NE("", expected) << d.name << ", box " << box.text;
      ProcessResult r = Info({"--points", box.text, d.name}, dir.path());
      EXPECT_EQ(1, r.status) << d.name;
      EXPECT_EQ(expected, r.output) << d.name << ", box " << box.text;
      EXPECT_EQ("LmkInfo: " + std::string(d.name) + ": " + d.error + "\n", r.errors) << d.name;
    }
  }
  // The points come through the box query: a box west of the damaged leaf
  // never reads it, and gives its points of the sound file with status 0.
  std::int64_t leaf = 0;
  for (const CheckedPoint& c : shape.points) {
    if (c.offset == middle) leaf = c.leafOffset;
  }
  std::int32_t leafWest = 0;
  std::memcpy(&leafWest, whole.data() + leaf + 13, 4);  // east, north, west, south behind the head
  ASSERT_GT(leafWest, -17000000);
  const Box westOfLeaf = {"-180,-90," + Degrees(leafWest) + ",90", -18000000, -9000000, leafWest, 9000000};
  std::string westLines;
  for (const DumpLine& d : dump) {
    if (d.x < westOfLeaf.east) westLines += d.line;
  }
  ASSERT_NE("", westLines);
  ProcessResult west = Info({"--points", westOfLeaf.text, "unknown.lmk"}, dir.path());
  EXPECT_EQ(0, west.status) << west.errors;
  EXPECT_EQ(westLines, west.output);

  // LMQ has no tree: every record is looked at.
  std::string lmq;
  for (const TestPoint& t : UniformWorldPoints(500, 8)) {
    lmq += LmqPoint(11, t.x, t.y, t.name);
  }
  WriteFileBytes(dir / "flat.lmq", lmq + LmqPoint(1, 51234, 521234, "Old"));
  const std::vector<DumpLine> flat = DumpedPoints(dir, "flat.lmq");
  std::string expected;
  for (const DumpLine& d : flat) {
    if (d.x >= 0 && d.x < 9000000 && d.y >= 0 && d.y < 5300000) expected += d.line;
  }
  ProcessResult r = Info({"--points", "0,0,90,53", "flat.lmq"}, dir.path());
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(expected, r.output);
  EXPECT_NE(expected.find("\"Old\""), std::string::npos);

  // Cut short, the file still gives the points before the cut, then the
  // error and status 1.
  const std::string flatFile = ReadFileBytes(dir / "flat.lmq");
  WriteFileBytes(dir / "cut.lmq", flatFile + LmqPoint(11, 100, 100, "cut").substr(0, 9));
  r = Info({"--points", "0,0,90,53", "cut.lmq"}, dir.path());
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(expected, r.output);
  EXPECT_EQ("LmkInfo: cut.lmq: offset " + std::to_string(flatFile.size()) +
                ": the file ends inside this record, 9 bytes after its start\n",
            r.errors);
}

// The box reaches the largest and smallest coordinates a file can hold: a
// point at 21474.83647 lies west of the east edge 21474.83648.
TEST(InfoProcess, PointsOfABoxReachTheEndsOfTheRange) {
  TempDir dir;
  constexpr std::int32_t kMax = 2147483647;
  constexpr std::int32_t kMin = -kMax - 1;
  WriteFileBytes(dir / "ends.lmk", Point2(kMax, kMax, "max") + Point2(kMin, kMin, "min") + Point2(kMax, 0, "east"));
  const std::vector<DumpLine> dump = DumpedPoints(dir, "ends.lmk");
  ASSERT_EQ(3u, dump.size());
  ProcessResult r = Info({"--points", "-21474.83648,-21474.83648,21474.83648,21474.83648", "ends.lmk"}, dir.path());
  EXPECT_EQ(0, r.status) << r.errors;
  EXPECT_EQ(dump[0].line + dump[1].line + dump[2].line, r.output);
  r = Info({"--points", "21474.83647,0,21474.83648,0.00001", "ends.lmk"}, dir.path());
  EXPECT_EQ(dump[2].line, r.output);
  r = Info({"--points", "-21474.83648,-21474.83648,21474.83647,21474.83647", "ends.lmk"}, dir.path());
  EXPECT_EQ(dump[1].line, r.output);
}

#if !defined(_WIN32)

// The JSON object read back by Python's json: every figure of the summary,
// the check and the points of a box, and text that is not UTF-8 written
// byte by byte.
TEST(InfoProcess, JsonReadsBack) {
  REQUIRE_TOOL(python, "python3");
  TempDir dir;
  const std::string name = "caf\xE9.lmk";
  WriteFileBytes(dir / "t.asc", ExampleText() + "5.11000 , 52.09000 , \"Caf\xE9 \xC3\xA9\" , \"x\\y\"\n");
  ASSERT_EQ(0, RunProcess(LmkBuildPath(), {"t.asc", "caf\xE9"}, dir.path()).status);
  ProcessResult r = Info({"--json", "--check", "--points", "5.1,52.08,5.12,52.1", name}, dir.path());
  ASSERT_EQ(0, r.status) << r.errors;
  WriteFileBytes(dir / "out.json", r.output);
  ProcessResult text = Info({name}, dir.path());
  const std::string script =
      "import json, sys\n"
      "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "assert d['file'] == 'caf\\u00e9.lmk', d['file']\n"
      "assert d['kind'] == 'LMK' and d['complete'] is True and d['error'] is None\n"
      "s = open(sys.argv[2], encoding='latin-1').read()\n"
      "fig = {l[:14].strip(): l[14:] for l in s.splitlines()}\n"
      "assert str(d['points']) == fig['points'] == '20'\n"
      "assert str(d['areas']) == fig['areas'] and str(d['depth']) == fig['depth']\n"
      "assert fig['leaves'].startswith('%d, the largest with %d ' % (d['leaves'], d['largestLeaf']))\n"
      "assert d['fileSize'] == int(fig['size'].split()[0])\n"
      "r = d['records']\n"
      "assert r['total'] == r['area'] + r['point'] + r['extendedPoint'] + r['deleted'] == d['points'] + d['areas']\n"
      "assert d['pointTypes'] == [3]\n"
      "b = d['rootBox']\n"
      "assert fig['root box'] == 'west %.5f, south %.5f, east %.5f, north %.5f' % "
      "(b['west'], b['south'], b['east'], b['north'])\n"
      "p = d['pointBounds']\n"
      "assert p['west'] == -0.12755 and p['north'] == 52.37306\n"
      "assert d['deletedRecords'] == 0 and d['deletedBytes'] == 0\n"
      "c = d['check']\n"
      "assert c['verdict'] == 'sound' and c['status'] == 0 and c['faultCount'] == 0 and c['faults'] == []\n"
      "q = d['pointsInBox']\n"
      "assert q['box'] == {'west': 5.1, 'south': 52.08, 'east': 5.12, 'north': 52.1}\n"
      "assert q['count'] == len(q['points']) == 11 and q['complete'] is True, q['count']\n"
      "cafe = [x for x in q['points'] if x['name'].startswith('Caf')]\n"
      "assert [x['name'] for x in cafe] == ['Cafe De Zaak', 'Caf\\u00e9 \\u00c3\\u00a9'], cafe\n"
      "assert cafe[1]['second'] == 'x\\\\y' and cafe[1]['third'] == ''\n"
      "assert cafe[1]['longitude'] == 5.11 and cafe[1]['latitude'] == 52.09\n"
      "print('ok')\n";
  WriteFileBytes(dir / "read.py", script);
  WriteFileBytes(dir / "text.txt", text.output);
  ProcessResult py = RunProcessSplit(python, {"read.py", "out.json", "text.txt"}, dir.path());
  EXPECT_EQ("ok\n", py.output) << py.errors << r.output;

  // With faults: each with its rule, level and offset.
  WriteFileBytes(dir / "bad.lmk", OnePointFile({Point2(100, 49, "a"), Point2(99, 49, "b")}));
  r = Info({"--json", "--check", "bad.lmk"}, dir.path());
  EXPECT_EQ(3, r.status);
  WriteFileBytes(dir / "bad.json", r.output);
  WriteFileBytes(dir / "faults.py",
                 "import json, sys\n"
                 "c = json.load(open(sys.argv[1]))['check']\n"
                 "print(c['verdict'], c['status'], c['faultCount'], "
                 "' '.join('%d/%s/%d' % (f['rule'], f['level'], f['offset']) for f in c['faults']))\n");
  py = RunProcessSplit(python, {"faults.py", "bad.json"}, dir.path());
  EXPECT_EQ("shape 3 3 16/shape/63 15/shape/78 16/shape/78\n", py.output) << py.errors << r.output;
}

// Where a point of `x`, `y` (1e-5 degree) lies in the picture, from the
// frame the SVG states; `zoom` is the scale it was rendered at.
std::vector<int> PixelOf(const std::string& frame, std::int32_t x, std::int32_t y, double zoom) {
  std::istringstream in(frame);
  double left, top, width, height, west, south, east, north;
  in >> left >> top >> width >> height >> west >> south >> east >> north;
  double px = left + (x * 1e-5 - west) * width / (east - west);
  double py = top + (north - y * 1e-5) * height / (north - south);
  return {static_cast<int>(px * zoom), static_cast<int>(py * zoom)};
}

struct Rendered {
  std::string frame;   // x y width height west south east north
  std::string raster;  // one line per embedded PNG: width height pixels shown
  std::string pixels;  // "r g b a" per asked pixel
  double cornerDistance = 0;  // pixels from the probed map corner to the nearest point
};

// Checks that `svg` is well-formed (xmllint and Python's parser), renders
// it with rsvg-convert at `zoom` and reads the pixels of the picture's top
// left corner, of `shown`, and of the corner of the map (3 pixels inside its
// frame) farthest from every point of `all`.
Rendered Render(const TempDir& dir, const std::string& svg, const std::vector<TestPoint>& shown,
                const std::vector<TestPoint>& all, double zoom) {
  Rendered out;
  const std::string xmllint = FindTool("xmllint"), rsvg = FindTool("rsvg-convert"), python = FindTool("python3");
  ProcessResult lint = RunProcessSplit(xmllint, {"--noout", svg}, dir.path());
  EXPECT_EQ(0, lint.status) << lint.errors;
  const std::string probe = SourceDir() + "/tests/svg_probe.py";
  out.frame = RunProcessSplit(python, {probe, "frame", svg}, dir.path()).output;
  out.raster = RunProcessSplit(python, {probe, "raster", svg}, dir.path()).output;
  ProcessResult render = RunProcessSplit(rsvg, {"-z", std::to_string(zoom), "-o", "picture.png", svg}, dir.path());
  EXPECT_EQ(0, render.status) << render.errors;
  std::vector<std::string> args = {probe, "pixels", "picture.png", "0", "0"};
  for (const TestPoint& p : shown) {
    std::vector<int> at = PixelOf(out.frame, p.x, p.y, zoom);
    args.push_back(std::to_string(at[0]));
    args.push_back(std::to_string(at[1]));
  }
  std::istringstream in(out.frame);
  double left = 0, top = 0, width = 0, height = 0;
  in >> left >> top >> width >> height;
  std::vector<int> far;
  for (double cx : {left + 3, left + width - 3}) {
    for (double cy : {top + 3, top + height - 3}) {
      double nearest = 1e18;
      for (const TestPoint& p : all) {
        std::vector<int> at = PixelOf(out.frame, p.x, p.y, 1.0);
        nearest = std::min(nearest, std::hypot(at[0] - cx, at[1] - cy));
      }
      if (nearest * zoom > out.cornerDistance) {
        out.cornerDistance = nearest * zoom;
        far = {static_cast<int>(cx * zoom), static_cast<int>(cy * zoom)};
      }
    }
  }
  args.push_back(std::to_string(far[0]));
  args.push_back(std::to_string(far[1]));
  ProcessResult pixels = RunProcessSplit(python, args, dir.path());
  EXPECT_EQ(0, pixels.status) << pixels.errors;
  out.pixels = pixels.output;
  return out;
}

// The first pixel (the picture's corner) is the white page; those of the
// points are red, the colour of dots and of the density ramp's upper half;
// the last, the map's corner far from every point, shows neither a dot nor
// any density (whose colours are all warm): the map's ground, a box's
// shading or a degree line, all of them bluish grey.
void ExpectPointsShownAndCornersBlank(const Rendered& picture, std::size_t points) {
  EXPECT_GT(picture.cornerDistance, 20) << "no corner of the map lies far from the points";
  std::istringstream in(picture.pixels);
  std::vector<std::vector<int>> pixels;
  for (int r, g, b, a; in >> r >> g >> b >> a;) pixels.push_back({r, g, b, a});
  ASSERT_EQ(points + 2, pixels.size()) << picture.pixels;
  EXPECT_EQ((std::vector<int>{255, 255, 255, 255}), pixels.front()) << "corner " << picture.pixels;
  for (std::size_t n = 1; n <= points; ++n) {
    const std::vector<int>& p = pixels[n];
    EXPECT_TRUE(p[0] > p[1] + 60 && p[0] > p[2] + 60) << "point " << n << ": " << p[0] << " " << p[1] << " " << p[2];
  }
  const std::vector<int>& corner = pixels.back();
  EXPECT_TRUE(corner[2] >= corner[0] && corner[3] == 255)
      << "map corner: " << corner[0] << " " << corner[1] << " " << corner[2] << " " << corner[3];
}

TEST(InfoProcess, PictureWithDots) {
  REQUIRE_TOOL(rsvg, "rsvg-convert");
  REQUIRE_TOOL(xmllint, "xmllint");
  REQUIRE_TOOL(python, "python3");
  TempDir dir;
  Build(dir, "pois", ExampleText());
  ProcessResult r = Info({"--svg", "pois.svg", "pois.lmk"}, dir.path());
  ASSERT_EQ(0, r.status) << r.errors;
  EXPECT_NE(r.output.find("points        19\n"), std::string::npos);
  const std::string svg = ReadFileBytes(dir / "pois.svg");
  EXPECT_NE(svg.find("<title>pois.lmk: 19 points in 6 areas, tree depth 3</title>"), std::string::npos);
  EXPECT_EQ(std::string::npos, svg.find("<image"));
  // Dom Tower, Paris Eiffel Tower and London Charing Cross.
  const std::vector<TestPoint> shown = {{511032, 5208897, "", "", ""}, {229448, 4885826, "", "", ""},
                                        {-12755, 5150735, "", "", ""}};
  LmkCheckResult c = CheckLmkFile(ReadFileBytes(dir / "pois.lmk"), 3);
  ASSERT_TRUE(c.ok) << c.error;
  Rendered picture = Render(dir, "pois.svg", shown, PointsOf(c.points), 1.0);
  EXPECT_EQ("", picture.raster);
  ExpectPointsShownAndCornersBlank(picture, shown.size());
  EXPECT_EQ(std::vector<std::string>({"picture.png", "pois.asc", "pois.bmp", "pois.lmk", "pois.svg"}),
            ListNames(dir.path()));
}

// Above 50,000 points the picture shows their density as an embedded PNG.
TEST(InfoProcess, PictureWithADensityRaster) {
  REQUIRE_TOOL(rsvg, "rsvg-convert");
  REQUIRE_TOOL(xmllint, "xmllint");
  REQUIRE_TOOL(python, "python3");
  TempDir dir;
  const std::vector<TestPoint> points = ClusteredPoints(60000, 23, 12, 150000);
  Build(dir, "dense", PoiText(points));
  ProcessResult r = Info({"--svg", "dense.svg", "dense.lmk"}, dir.path());
  ASSERT_EQ(0, r.status) << r.errors;
  const std::string svg = ReadFileBytes(dir / "dense.svg");
  EXPECT_LT(svg.size(), 1000000u);
  EXPECT_NE(svg.find("points per pixel"), std::string::npos);
  const std::vector<TestPoint> some(points.begin(), points.begin() + 12);
  Rendered picture = Render(dir, "dense.svg", some, points, 0.5);
  std::istringstream raster(picture.raster);
  int width = 0, height = 0, filled = 0;
  raster >> width >> height >> filled;
  EXPECT_GT(filled, 0) << picture.raster;
  EXPECT_LT(filled, width * height / 2) << "12 clusters cover only part of the map";
  ExpectPointsShownAndCornersBlank(picture, some.size());
}

// The picture in the README is the one LmkInfo draws of the example today.
TEST(InfoProcess, ReadmePictureIsCurrent) {
  TempDir dir;
  ASSERT_TRUE(CreateDirectoryExclusive(dir / "examples"));
  WriteFileBytes(dir / "examples" + PathSeparator() + "pois.asc", ExampleText());
  ASSERT_EQ(0, RunProcess(LmkBuildPath(), {"examples/pois.asc"}, dir.path()).status);
  ASSERT_EQ(0, Info({"--svg", "pois.svg", "examples/pois.lmk"}, dir.path()).status);
  EXPECT_TRUE(ReadFileBytes(dir / "pois.svg") == ReadFileBytes(SourceDir() + "/docs/lmkinfo-example.svg"))
      << "docs/lmkinfo-example.svg is out of date: make it again with LmkBuild examples/pois.asc and "
         "LmkInfo --svg docs/lmkinfo-example.svg examples/pois.lmk";
}

// The picture replaces an earlier file of its name in one step and never
// leaves a partial one; one that cannot be made is reported with status 2.
TEST(InfoProcess, PictureFileIsReplacedWholeOrNotAtAll) {
  TempDir dir;
  WriteFileBytes(dir / "a.lmk", OnePointFile({Point2(100, 50, "a")}));
  WriteFileBytes(dir / "old.svg", "old");
  ProcessResult r = Info({"--svg", "old.svg", "a.lmk"}, dir.path());
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(0u, ReadFileBytes(dir / "old.svg").find("<?xml"));
  // Never over the overlay, however it is spelt.
  const std::string overlay = ReadFileBytes(dir / "a.lmk");
  r = Info({"--svg", "./a.lmk", "a.lmk"}, dir.path());
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("LmkInfo: ./a.lmk: is the overlay file itself; the picture needs another name\n", r.errors);
  EXPECT_EQ("", r.output);
  EXPECT_EQ(overlay, ReadFileBytes(dir / "a.lmk"));
  r = Info({"--svg", ".", "a.lmk"}, dir.path());
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("LmkInfo: .: is a directory\n", r.errors);
  r = Info({"--svg", "no/such/dir/x.svg", "a.lmk"}, dir.path());
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("LmkInfo: no/such/dir/x.svg: cannot be created\n", r.errors);
  EXPECT_EQ(std::vector<std::string>({"a.lmk", "old.svg"}), ListNames(dir.path()));
}

// SIGINT, SIGTERM and SIGHUP while the picture is being written (its staged
// file is open): the run leaves nothing of it, the earlier picture or the
// whole new one, and ends by that very signal. The moment is caught by
// watching the directory and the files the run holds open (an unnamed file
// shows only there), so a run that ends first is run again; each signal
// must land at least once.
TEST(InfoProcess, InterruptWhileWritingThePictureLeavesNothing) {
  TempDir dir;
  // 50,000 points are drawn as dots: the largest picture, the longest write.
  Build(dir, "dots", PoiText(UniformWorldPoints(50000, 41)));
  ASSERT_EQ(0, Info({"--svg", "whole.svg", "dots.lmk"}, dir.path()).status);
  const std::string whole = ReadFileBytes(dir / "whole.svg");
  const std::vector<std::string> names = {"dots.asc", "dots.bmp", "dots.lmk", "pic.svg", "whole.svg"};
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    int caught = 0;
    for (int attempt = 0; attempt < 30 && caught == 0; ++attempt) {
      WriteFileBytes(dir / "pic.svg", "earlier");
      ChildProcess info;
      ASSERT_TRUE(info.Start(LmkInfoPath(), {"--svg", "pic.svg", "dots.lmk"}, dir.path()));
      bool sent = false;
      while (!sent && info.Running()) {
        info.Poll();
        std::vector<std::string> seen = ListNames(dir.path());
        for (const ChildProcess::OpenFile& file : info.OpenFilesIn(dir.path())) seen.push_back(file.name);
        for (const std::string& name : seen) {
          if (!sent && (name.rfind(".LmkInfo-", 0) == 0 || name.rfind("#", 0) == 0)) {
            info.Kill(signal);
            sent = true;
          }
        }
        if (!sent) usleep(50);
      }
      int status = info.Wait();
      const std::string picture = ReadFileBytes(dir / "pic.svg");
      EXPECT_TRUE(picture == "earlier" || picture == whole) << "a partial picture of " << picture.size() << " bytes";
      EXPECT_EQ(names, ListNames(dir.path()));
      if (!sent || !info.killedBy(signal)) {
        // Ended before the signal came: a whole run.
        EXPECT_EQ(0, status) << info.output();
        EXPECT_TRUE(picture == whole);
        continue;
      }
      ++caught;
    }
    EXPECT_EQ(1, caught) << "no run was caught while it wrote its picture";
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define LMK_INFO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LMK_INFO_SANITIZED 1
#endif
#endif

// Under an address space limit (ulimit -v) that rises in steps, LmkInfo
// drawing 60,000 points either does not start, or draws the whole picture,
// or says "LmkInfo: not enough memory" with status 2 and leaves the earlier
// picture and no work directory. It never dies of the failure.
TEST(InfoProcess, LowMemoryIsAMessageAndNothingLeftBehind) {
#if defined(LMK_INFO_SANITIZED)
  GTEST_SKIP() << "a sanitized program reserves terabytes of address space and starts under no such limit";
#else
  TempDir dir;
  Build(dir, "dense", PoiText(ClusteredPoints(60000, 29, 8, 200000)));
  ASSERT_EQ(0, Info({"--svg", "whole.svg", "dense.lmk"}, dir.path()).status);
  const std::string whole = ReadFileBytes(dir / "whole.svg");
  int refused = 0, drawn = 0;
  for (long long limit = 4 << 20; limit <= 64 << 20 && drawn < 3; limit += 512 << 10) {
    SCOPED_TRACE(limit);
    WriteFileBytes(dir / "pic.svg", "earlier");
    ChildOptions options;
    options.addressSpaceLimit = limit;
    LimitedResult r = RunChild(LmkInfoPath(), {"--svg", "pic.svg", "dense.lmk"}, dir.path(), options);
    const std::string picture = ReadFileBytes(dir / "pic.svg");
    if (r.status == 127 && r.output.rfind("LmkInfo: ", 0) != 0) {
      // The loader could not map the program and its libraries.
      EXPECT_EQ(0, refused + drawn) << "a limit that let it start before stops it now";
    } else if (r.status == 2) {
      ++refused;
      EXPECT_NE(r.output.find("LmkInfo: not enough memory\n"), std::string::npos) << r.output;
      EXPECT_EQ("earlier", picture);
    } else {
      ASSERT_EQ(0, r.status) << r.output;
      ++drawn;
      EXPECT_TRUE(picture == whole);
    }
    std::vector<std::string> names = ListNames(dir.path());
    EXPECT_EQ((std::vector<std::string>{"dense.asc", "dense.bmp", "dense.lmk", "pic.svg", "whole.svg"}), names);
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(drawn, 0);
#endif
}

#endif  // !_WIN32

}  // namespace
}  // namespace lmk::test
