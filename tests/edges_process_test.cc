// What is stored can be read back: points on the world's edge, through the
// programs, and LmkText's refusal of outputs that cannot be made.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

const std::string kTextBanner = "LmkText version 1.1\nUsage:\n\tLmkText [filename.LMx] [output-file]\n";

std::string BuildHead(const std::string& input, const std::string& kind, const std::string& stem) {
  return LmkBuildPath() + " version 1.1\nINPUT:\n\t1) \"" + input + "\"  (" + kind + " file)\nOUTPUT:\n\t1) \"" +
         stem + ".lmk\"\n\t2) \"" + stem + ".bmp\"\n";
}

// The point lines of a dump: everything between the header and the summary,
// in the order of the overlay's tree.
std::string PointLines(const std::string& text) {
  std::string lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    if (line[0] != ';' && line != "\r\n") lines += line;
    at = end;
  }
  return lines;
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(EdgeProcess, TextPointsThatRoundOntoTheEdgeAreReportedAndLeftOut) {
  TempDir dir;
  WriteFileBytes(dir / "p.asc",
                 "179.999994 89.999994 In\n"
                 "179.999995 0 East\n"
                 "-179.999995 0 West\n"
                 "0 89.999995 North\n"
                 "0 -89.999995 South\n"
                 "-179.999994 -89.999994 Out\n");
  ProcessResult r = RunProcess(LmkBuildPath(), {"p.asc", "p"}, dir.path());
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(BuildHead("p.asc", "ASC", "p") +
                "Invalid coordinates on line 2: 179.999995 0 East\n"
                "Invalid coordinates on line 3: -179.999995 0 West\n"
                "Invalid coordinates on line 4: 0 89.999995 North\n"
                "Invalid coordinates on line 5: 0 -89.999995 South\n"
                "2 locations successfully read\n"
                "Creating file \"p.bmp\"\n",
            r.output);
}

// Points just inside the edges, in every corner, dump as text that builds
// again, into an overlay of the same points. (The tree, built from points in
// another order, may hold them in another order.)
TEST(EdgeProcess, PointsJustInsideTheEdgesSurviveARoundTrip) {
  TempDir dir;
  WriteFileBytes(dir / "a.asc",
                 "179.999994 89.999994 NE\n"
                 "-179.999994 89.999994 NW\n"
                 "179.999994 -89.999994 SE\n"
                 "-179.999994 -89.999994 SW\n"
                 "179.99999 0 E, second\n"
                 "0 -89.99999 S\n");
  ASSERT_EQ(0, RunProcess(LmkBuildPath(), {"a.asc", "a"}, dir.path()).status);
  ASSERT_EQ(0, RunProcess(LmkTextPath(), {"a.lmk", "a.txt"}, dir.path()).status);
  std::string first = ReadFileBytes(dir / "a.txt");
  WriteFileBytes(dir / "b.asc", first);
  ProcessResult again = RunProcess(LmkBuildPath(), {"b.asc", "b"}, dir.path());
  ASSERT_EQ(0, again.status);
  EXPECT_EQ(BuildHead("b.asc", "ASC", "b") + "6 locations successfully read\nCreating file \"b.bmp\"\n",
            again.output);
  ASSERT_EQ(0, RunProcess(LmkTextPath(), {"b.lmk", "b.txt"}, dir.path()).status);
  std::string lines = PointLines(first);
  EXPECT_NE(std::string::npos, lines.find(" 179.99999 ,   89.99999 , \"NE\"\r\n"));
  EXPECT_NE(std::string::npos, lines.find("-179.99999 ,  -89.99999 , \"SW\"\r\n"));
  EXPECT_EQ(SortedLines(lines), SortedLines(PointLines(ReadFileBytes(dir / "b.txt"))));
}

std::string LmqPoint(int type, std::int32_t x, std::int32_t y, const std::string& name) {
  std::string body = Le32(x) + Le32(y) + name + '\0';
  return std::string(1, static_cast<char>(type)) + std::string(1, static_cast<char>(body.size())) + body;
}

TEST(EdgeProcess, LmqPointsOnTheEdgeAreSkipped) {
  TempDir dir;
  std::string edge4 = LmqPoint(1, 1800000, 0, "EDGE");   // 1e-4 degree: 180 once converted
  std::string edge5 = LmqPoint(11, 0, -9000000, "POLE");
  std::string inside = LmqPoint(1, -1799999, 899999, "IN") + LmqPoint(11, 17999999, -8999999, "ALSO");
  WriteFileBytes(dir / "p.lmq", edge4 + edge5 + inside);
  ProcessResult r = RunProcess(LmkBuildPath(), {"p.lmq", "p"}, dir.path());
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(BuildHead("p.lmq", "LMQ", "p") + "Skipping point at offset 0: coordinates out of range\n" +
                "Skipping point at offset " + std::to_string(edge4.size()) + ": coordinates out of range\n" +
                "Creating file \"p.bmp\"\n",
            r.output);
  ASSERT_EQ(0, RunProcess(LmkTextPath(), {"p.lmk", "p.txt"}, dir.path()).status);
  EXPECT_EQ("-179.99990 ,   89.99990 , \"In\"\r\n 179.99999 ,  -89.99999 , \"Also\"\r\n",
            PointLines(ReadFileBytes(dir / "p.txt")));
}

// An overlay in LmkBuild's shape but for its point at 180 degrees: the check
// names the point, and its dump is text that LmkBuild refuses.
TEST(EdgeProcess, CheckFindsAPointOnTheEdge) {
  TempDir dir;
  const LmkBox box{18000001, 1, 18000000, 0};
  WriteFileBytes(dir / "e.lmk", Area(box, {Area(box, {Area(box, {Point2(18000000, 0, "Edge")})})}));
  ProcessResult r = RunProcessSplit(LmkInfoPath(), {"--check", "e.lmk"}, dir.path());
  EXPECT_EQ(3, r.status) << r.output << r.errors;
  EXPECT_NE(std::string::npos,
            r.output.find("e.lmk: offset 63: rule 20: point (x 18000000, y 0) on or beyond the world's edge"))
      << r.output;

  ASSERT_EQ(0, RunProcess(LmkTextPath(), {"e.lmk", "e.asc"}, dir.path()).status);
  ProcessResult again = RunProcess(LmkBuildPath(), {"e.asc", "again"}, dir.path());
  EXPECT_NE(std::string::npos,
            again.output.find("Invalid coordinates on line 6:  180.00000 ,    0.00000 , \"Edge\n"
                              "0 locations successfully read\n"))
      << again.output;
}

// An LMK file whose second record has an unknown type: reading it would end
// the run with its own message and status.
std::string UnreadableOverlay() {
  std::string point = std::string(1, '\x02') + Le32(15) + Le32(1) + Le32(2) + "P" + '\0';
  return point + std::string(1, '\x07') + Le32(6) + "z";
}

TEST(EdgeProcess, AnEmptyOutputNameIsRefusedBeforeTheInputIsRead) {
  TempDir dir;
  WriteFileBytes(dir / "in.lmk", UnreadableOverlay());
  ProcessResult r = RunProcess(LmkTextPath(), {"in.lmk", ""}, dir.path());
  EXPECT_EQ(ReportedStatus(-1), r.status);
  EXPECT_EQ(kTextBanner + "Converting in.lmk -> \nCan't write to \n", r.output);
  EXPECT_EQ(std::vector<std::string>{"in.lmk"}, ListNames(dir.path()));

  // The input is opened first.
  ProcessResult missing = RunProcess(LmkTextPath(), {"none.lmk", ""}, dir.path());
  EXPECT_EQ(ReportedStatus(-1), missing.status);
  EXPECT_EQ(kTextBanner + "Converting none.lmk -> \nCan't open none.lmk\n", missing.output);
}

// A name the link cannot give (longer than a file name may be): the text
// was written whole, yet it goes with its temporary file.
TEST(EdgeProcess, AFinalLinkThatFailsIsAWriteFailure) {
  TempDir dir;
  std::string point = std::string(1, '\x02') + Le32(15) + Le32(1) + Le32(2) + "P" + '\0';
  WriteFileBytes(dir / "in.lmk", point);
  const std::string tooLong(300, 'n');
  ProcessResult r = RunProcess(LmkTextPath(), {"in.lmk", tooLong}, dir.path());
  EXPECT_EQ(ReportedStatus(-1), r.status);
  EXPECT_EQ(kTextBanner + "Converting in.lmk -> " + tooLong + "\nCan't write to " + tooLong + "\n", r.output);
  EXPECT_EQ(std::vector<std::string>{"in.lmk"}, ListNames(dir.path()));
}

}  // namespace
}  // namespace lmk::test
