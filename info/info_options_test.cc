/*
 * Runs ParseInfoOptions and ParseDegreeBox over tables of inputs and expected results. Command
 * lines are compared by their exact message and, when good, by the parsed fields; boxes by their
 * four integer edges, or by being refused. The loops add the input to their expectations, so a
 * failing row can be told from the others.
 */
#include "info/info_options.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace lmk {
namespace {

TEST(InfoOptions, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when the line is good
    bool check, json, points;
    std::string svg, file;
  };
  const Case cases[] = {
      {{"a.lmk"}, "", false, false, false, "", "a.lmk"},
      {{"--check", "--json", "a.lmk"}, "", true, true, false, "", "a.lmk"},
      {{"--svg", "out.svg", "--check", "a.lmq"}, "", true, false, false, "out.svg", "a.lmq"},
      {{"--svg=o.svg", "--points=1,2,3,4", "a"}, "", false, false, true, "o.svg", "a"},
      {{"--points", "1,2,3,4", "--json", "a"}, "", false, true, true, "", "a"},
      // "--" ends the options; "-" alone is a file name.
      {{"--", "--check"}, "", false, false, false, "", "--check"},
      {{"-"}, "", false, false, false, "", "-"},
      {{}, "no overlay file given", false, false, false, "", ""},
      {{"--check"}, "no overlay file given", false, false, false, "", ""},
      {{"a.lmk", "--check"}, "options come before the file: --check", false, false, false, "", ""},
      {{"a.lmk", "b.lmk"}, "only one overlay file at a time: b.lmk", false, false, false, "", ""},
      {{"--chek", "a.lmk"}, "unknown option --chek", false, false, false, "", ""},
      {{"-c", "a.lmk"}, "unknown option -c", false, false, false, "", ""},
      {{"--svg"}, "option --svg needs a value", false, false, false, "", ""},
      {{"--svg=", "a"}, "option --svg needs a file name", false, false, false, "", ""},
      {{"--svg", "a", "--svg", "b", "c"}, "option --svg given twice", false, false, false, "", ""},
      {{"--points", "1,2,3", "a"},
       "bad box \"1,2,3\": give W,S,E,N in decimal degrees, such as 4.5,51.9,5.5,52.5", false, false, false, "", ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    InfoOptions o;
    EXPECT_EQ(c.error, ParseInfoOptions(c.args, &o)) << line;
    // The parser fills the options as it goes, so after an error they may hold part of the line:
    // "a.lmk --check" leaves file set while its row says "". Only good lines have their fields
    // compared.
    if (!c.error.empty()) continue;
    EXPECT_EQ(c.check, o.check) << line;
    EXPECT_EQ(c.json, o.json) << line;
    EXPECT_EQ(c.points, o.points) << line;
    EXPECT_EQ(c.svg, o.svgPath) << line;
    EXPECT_EQ(c.file, o.file) << line;
  }
}

// One InfoOptions serves all the calls, which works because ParseInfoOptions resets it each time;
// no file name is needed beside --help or --version.
TEST(InfoOptions, HelpAndVersionAnswerAnyLine) {
  InfoOptions o;
  EXPECT_EQ("", ParseInfoOptions({"--check", "--help"}, &o));
  EXPECT_TRUE(o.help);
  EXPECT_EQ("", ParseInfoOptions({"-h"}, &o));
  EXPECT_TRUE(o.help);
  EXPECT_EQ("", ParseInfoOptions({"--version"}, &o));
  EXPECT_TRUE(o.version);
  // After "--" they are file names.
  EXPECT_EQ("", ParseInfoOptions({"--", "--help"}, &o));
  EXPECT_FALSE(o.help);
  EXPECT_EQ("--help", o.file);
}

// The edges are ceil(degrees * 1e5) of the exact decimal: a binary double
// would make 4.1 * 1e5 = 410000.00000000006 and move the edge to 410001.
TEST(InfoOptions, BoxEdgesAreTheCeilingOfTheExactDecimal) {
  struct Case {
    std::string text;
    UnitBox box;
  };
  // In the third row 412345.6 units go up to 412346, -412345.6 up to -412345, 412345.00001 to
  // 412346 and -0.1 to 0. In the sixth the degrees are capped at 1000000000, which makes
  // 100000000000000 units; the last needs more digits than a double holds.
  const Case cases[] = {
      {"4.1,52.3,5.1,53.7", {410000, 5230000, 510000, 5370000}},
      {"4,52,5,53", {400000, 5200000, 500000, 5300000}},
      {"4.123456,-4.123456,4.1234500001,-0.000001", {412346, -412345, 412346, 0}},
      {"0.000001,-0.00001,.5,+1.", {1, -1, 50000, 100000}},
      {"-180,-90,180,90", {-18000000, -9000000, 18000000, 9000000}},
      {"-99999999999999,0,99999999999999,0", {-100000000000000, 0, 100000000000000, 0}},
      {"1.000000000000000000001,1,2,2", {100001, 100000, 200000, 200000}},
  };
  for (const Case& c : cases) {
    UnitBox box;
    // Stop at a refusal: the box was not filled, so its edges would tell nothing.
    ASSERT_EQ("", ParseDegreeBox(c.text, &box)) << c.text;
    EXPECT_EQ(c.box.west, box.west) << c.text;
    EXPECT_EQ(c.box.south, box.south) << c.text;
    EXPECT_EQ(c.box.east, box.east) << c.text;
    EXPECT_EQ(c.box.north, box.north) << c.text;
  }
}

TEST(InfoOptions, BadBoxes) {
  // Reading an edge stops at the first character that is not part of it, so "1e2", "1;2" and "1 ,"
  // fail for want of a comma, "4x" and the trailing comma for text left over, and "." or "-" for
  // having no digit.
  const std::string bad[] = {"", "1,2,3", "1,2,3,4,5", "1,2,3,4,", "a,2,3,4", "1;2;3;4", "1,2,3,4x",
                             "1e2,2,3,4", "., 2,3,4", "-,1,2,3", "1 ,2,3,4"};
  for (const std::string& text : bad) {
    UnitBox box;
    EXPECT_NE("", ParseDegreeBox(text, &box)) << text;
  }
  UnitBox box;
  EXPECT_NE(ParseDegreeBox("5,1,4,2", &box).find("west edge lies east of its east edge"), std::string::npos);
  EXPECT_NE(ParseDegreeBox("4,2,5,1", &box).find("south edge lies north of its north edge"), std::string::npos);
  // Equal edges make an empty box, which is no error.
  EXPECT_EQ("", ParseDegreeBox("4,1,4,1", &box));
}

}  // namespace
}  // namespace lmk
