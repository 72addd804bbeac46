/*
 * Exercises the LMK checker, the reference tree writer and the point generators against one
 * another. The fixtures build a file as a byte string, CheckLmkFile walks it and reports the
 * tree's measures or a complaint, and VerifyOverlay also compares the file with the points it
 * should hold, returning an empty string on success. The checker is tried first on hand-made good
 * and broken files, then on reference trees of generated sets. The last tests pin the generators'
 * sets and their POI text, which the two readers at the top turn back into points.
 */
#include "tests/support/lmk_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "tests/support/lmk_fixtures.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // The loop variable has to be unsigned: with a signed char a byte such as 0xe9 would be
  // negative, and c >> 4 would index before the start of kDigits.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// --- Reading canonical POI text back the way the builder does: degrees as
// integer part plus fraction in double precision, times 100000, rounded
// halves away from zero. ---

std::int32_t ReadBackUnits(const char* text, const char** end) {
  // Works on a copy of the pointer, so a caller may pass its own cursor both as text and through
  // end, as ReadBackPoiText does.
  const char* p = text;
  while (*p == ' ') ++p;
  // The sign is kept apart from the digits because an integer part of 0 can't carry it: "-0.00001"
  // must become -1, not 1.
  bool negative = *p == '-';
  if (negative) ++p;
  double degrees = 0, fraction = 0, scale = 1;
  while (*p >= '0' && *p <= '9') degrees = degrees * 10 + (*p++ - '0');
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') {
      // The fraction is gathered as a whole number and divided once, so rounding error doesn't
      // build up digit by digit: ".12345" becomes 12345 / 100000.
      fraction = fraction * 10 + (*p++ - '0');
      scale *= 10;
    }
  }
  double value = degrees + fraction / scale;
  if (negative) value = -value;
  if (end) *end = p;
  double units = value * 100000;
  // The cast cuts towards zero, so adding half a unit with the value's own sign rounds to the
  // nearest unit. If 4.12345 * 100000 comes out just below 412345, the sum is just below 412345.5
  // and the cast still gives 412345; -1 becomes -1.5 and is cut back to -1.
  units += value < 0 ? -0.5 : 0.5;
  return static_cast<std::int32_t>(units);
}

// Parses the lines PoiText writes: two numbers and up to three quoted strings.
std::vector<TestPoint> ReadBackPoiText(const std::string& text) {
  std::vector<TestPoint> points;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t eol = text.find('\n', start);
    // For a last line without a newline eol is npos; eol - start is then still at least the length
    // of the rest, and substr stops at the end of the text.
    std::string line = text.substr(start, eol - start);
    start = eol == std::string::npos ? text.size() : eol + 1;
    const char* p = line.c_str();
    TestPoint point;
    point.x = ReadBackUnits(p, &p);
    EXPECT_EQ(std::string(p, 3), " , ") << line;
    point.y = ReadBackUnits(p + 3, &p);
    // The strings are told apart by position alone, which is why a line with a third string has to
    // spell out an empty second one.
    std::string* fields[] = {&point.name, &point.second, &point.third};
    for (std::string* field : fields) {
      // Strings left out at the end of a line stay empty in the point, as PoiTextLine drops them
      // when they are empty.
      if (*p == '\0') break;
      EXPECT_EQ(std::string(p, 4), " , \"") << line;
      // The string ends at the next double quote, with no escapes and no single-quoted form. That
      // is enough for generated points, whose strings hold no double quote and are therefore
      // written in double quotes.
      const char* close = std::strchr(p + 4, '"');
      EXPECT_NE(close, nullptr) << line;
      // EXPECT_NE doesn't leave the function, so this break is what keeps the null pointer out of
      // assign and out of close + 1.
      if (close == nullptr) break;
      field->assign(p + 4, close);
      p = close + 1;
    }
    EXPECT_EQ(*p, '\0') << line;
    points.push_back(point);
  }
  return points;
}

// --- The checker on hand-made files. ---

TEST(LmkChecker, AcceptsTheSinglePointExample) {
  const std::string file = OnePointFile({Point2(100, 50, "A")});
  // Each size counts its own head and everything inside: the point takes 15 bytes (0f), the
  // quarter 21 + 15 = 36 (24), the half 21 + 36 = 57 (39) and the root 21 + 57 = 78 (4e). Boxes
  // are stored as east, north, west, south.
  ASSERT_EQ(Hex(file),
            "01 4e 00 00 00 66 00 00 00 34 00 00 00 62 00 00 00 30 00 00 00 "
            "01 39 00 00 00 66 00 00 00 34 00 00 00 64 00 00 00 30 00 00 00 "
            "01 24 00 00 00 66 00 00 00 34 00 00 00 64 00 00 00 32 00 00 00 "
            "02 0f 00 00 00 64 00 00 00 32 00 00 00 41 00");
  LmkCheckResult r = CheckLmkFile(file, 2);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.rootBox, kRoot);
  // Root, half and quarter count as areas, while the quarter alone is a leaf. Depth starts at 1
  // for the root, so the leaf and its point are at depth 3.
  EXPECT_EQ(r.areaCount, 3);
  EXPECT_EQ(r.leafCount, 1);
  EXPECT_EQ(r.maxDepth, 3);
  EXPECT_EQ(r.largestLeaf, 1);
  ASSERT_EQ(r.points.size(), 1u);
  EXPECT_EQ(r.points[0].point, (TestPoint{100, 50, "A", "", ""}));
  // Three area heads of 21 bytes come before the point, 3 * 21 = 63, and two before its leaf, 2 *
  // 21 = 42.
  EXPECT_EQ(r.points[0].offset, 63);
  EXPECT_EQ(r.points[0].leafOffset, 42);
  EXPECT_EQ(r.points[0].depth, 3);
  // The box expected around a lone point reaches 2 units to each side: 100 gives 98 to 102 and 50
  // gives 48 to 52.
  EXPECT_EQ(ExpectedRootBox({{100, 50, "A", "", ""}}), kRoot);
  EXPECT_EQ(VerifyOverlay(file, {{100, 50, "A", "", ""}}), "");
}

// Shapes at the edge of what the format allows. A rule made too strict in the checker shows up
// here, one made too loose in RejectsBrokenFiles.
TEST(LmkChecker, AcceptsValidShapes) {
  struct Case {
    const char* what;
    std::string file;
    int type;
    std::size_t points;
  };
  // Halves are cut at west + e with e = (east - west + 1) / 2, and quarters likewise from the
  // south. For kRoot e is 2, so longitudes 98 and 99 go west and 100 and 101 east. In the tree
  // with both halves, points "a" and "b" share longitude 100 with latitudes 49 and 48: a leaf is
  // ordered by longitude alone. The negative box runs from -102 to -98 and is cut at -100, since
  // the cut is measured from the western edge.
  const Case cases[] = {
      {"extended record with an empty third string", OnePointFile({Point3(100, 50, "A", "B", "")}),
       3, 1},
      {"extended record with three empty strings", OnePointFile({Point3(100, 50, "", "", "")}), 3,
       1},
      {"empty name", OnePointFile({Point2(100, 50, "")}), 2, 1},
      {"20 points stay in one leaf", OnePlaceFile(20), 2, 20},
      // Five levels: the second quarter is cut from a node with e = h = 1.
      {"25 points at one place", OnePlaceFile(25), 2, 25},
      {"both halves and both quarters, equal longitudes in a leaf",
       Area(kRoot,
            {Area(kWestHalf, {Area({100, 50, 98, 48}, {Point2(98, 48, "sw")}),
                              Area({100, 52, 98, 50}, {Point2(99, 51, "nw")})}),
             Area(kEastHalf, {Area(kSouthQuarter, {Point2(100, 49, "a"), Point2(100, 48, "b"),
                                                   Point2(101, 49, "c")}),
                              Area(kNorthQuarter, {Point2(101, 51, "ne")})})}),
       2, 6},
      // Box 9,9,0,0: e = 5, so the eastern half reaches 10, one past the
      // root; its quarters are clipped back to 9.
      {"eastern half one unit past its parent",
       Area({9, 9, 0, 0}, {Area({10, 9, 5, 0}, {Area({9, 5, 5, 0}, {Point2(8, 0, "s")}),
                                                Area({9, 9, 5, 5}, {Point2(8, 8, "n")})})}),
       2, 2},
      {"negative coordinates",
       Area({-98, -48, -102, -52},
            {Area({-100, -48, -102, -52},
                  {Area({-100, -50, -102, -52}, {Point2(-102, -52, "w")})})}),
       2, 1},
  };
  for (const Case& c : cases) {
    LmkCheckResult r = CheckLmkFile(c.file, c.type);
    EXPECT_TRUE(r.ok) << c.what << ": " << r.error;
    EXPECT_EQ(r.points.size(), c.points) << c.what;
  }
  LmkCheckResult deep = CheckLmkFile(OnePlaceFile(25), 2);
  // The levels are root, half, quarter, and then one more half and quarter, because 25 points are
  // more than the 20 a quarter may keep while its parent can still be divided.
  EXPECT_EQ(deep.maxDepth, 5);
  EXPECT_EQ(deep.largestLeaf, 25);
  LmkCheckResult ext = CheckLmkFile(OnePointFile({Point3(100, 50, "A", "B", "")}), 3);
  ASSERT_EQ(ext.points.size(), 1u);
  EXPECT_EQ(ext.points[0].point, (TestPoint{100, 50, "A", "B", ""}));
}

TEST(LmkChecker, RejectsBrokenFiles) {
  // The base of most broken files is 78 bytes long: root at offset 0, half at 21, quarter at 42,
  // point at 63. The offsets in the expected messages follow from this layout.
  const std::string good = OnePointFile({Point2(100, 50, "A")});
  const std::string a = Point2(100, 50, "A");
  // Puts the given records into the northern quarter at offset 42, so that whatever is wrong with
  // the first of them is reported at offset 63.
  auto leafOf = [](const std::vector<std::string>& points) { return OnePointFile(points); };
  // The quarter at offset 42 is cut properly into a half and a quarter, but its 20 points would
  // still have fitted in one leaf.
  const std::string divided20 = OnePointFile(
      {Area({101, 52, 100, 50}, {Area({101, 51, 100, 50}, Repeat(Point2(100, 50, "P"), 20))})});
  // The first division below the quarter at offset 42 is right for 25 points. That node is 2 units
  // wide and high, so its half width is (2 + 1) / 2 = 1, and the quarter cut from it at offset 84
  // must stay a leaf; here it is divided again.
  const std::string dividedTooFar = OnePointFile(
      {Area({101, 52, 100, 50},
            {Area({101, 51, 100, 50},
                  {Area({101, 51, 100, 50},
                        {Area({101, 51, 100, 50}, Repeat(Point2(100, 50, "P"), 25))})})})});
  std::string withTrailer = good + std::string(1, '\0');
  std::string badPointSize = good;
  // Byte 63 is the point's type and bytes 64 to 67 its size. The record is 15 bytes long, so a
  // size of 16 makes it end at 79, one byte past the areas around it.
  badPointSize.replace(64, 4, Le32(16));

  struct Case {
    const char* what;
    std::string file;
    // The type each point record of the file must have, 2 for one string or 3 for three.
    int type;
    const char* complaint;  // a piece of the expected message
  };
  // Each file breaks one rule and leaves the rest as sound as it can, so that the complaint points
  // to that rule. The 9,9,0,0 boxes show how halves and quarters differ: e is 5, so the eastern
  // half must reach 5 + 5 = 10, while its quarters stop at the parent's 9; the two cases get one
  // of these wrong each. Boxes are half-open, so latitude 52 lies outside a box whose north is 52.
  // With three halves of 57 bytes each, the records start at 21, 78 and 135, the offset named in
  // the message.
  const Case cases[] = {
      {"empty file", "", 2, "file is empty"},
      {"too short for a head", std::string("\1\0\0", 3), 2, "too short"},
      {"point record at the top", a, 2, "must begin with the root area"},
      {"deleted record at the top", std::string(1, '\0') + Le32(5), 2,
       "must begin with the root area"},
      {"root size beyond the file", WithSize(good, 79), 2,
       "root area at offset 0: size 79 exceeds"},
      {"root size too small", WithSize(good, 77), 2,
       "area at offset 0: size 77 is not 21 plus the sizes"},
      {"root size below a head", WithSize(good, 20), 2, "smaller than the 21-byte"},
      {"trailing bytes", withTrailer, 2, "trailing bytes: the root area ends at offset 78"},
      {"two top-level records", good + good, 2, "trailing bytes"},
      {"half size too small",
       Area(kRoot, {WithSize(Area(kEastHalf, {Area(kNorthQuarter, {a})}), 56)}), 2,
       "area at offset 21: size 56 is not 21 plus"},
      {"quarter size too large",
       Area(kRoot, {Area(kEastHalf, {WithSize(Area(kNorthQuarter, {a}), 37)})}), 2,
       "area at offset 21: size 57 is not 21 plus the sizes of its records: the record at offset "
       "42"},
      {"bytes too few for a head inside an area",
       Area(kRoot, {Area(kEastHalf, {Area(kNorthQuarter, {a, std::string(3, '\0')})})}), 2,
       "too few for a record head"},
      {"point west of its box", leafOf({Point2(99, 50, "A")}), 2, "lies outside the box"},
      {"point on the north edge", leafOf({Point2(100, 52, "A")}), 2,
       "point at offset 63 (x 100, y 52) lies outside the box (east 102, north 52, west 100, south "
       "50)"},
      {"point on the east edge", leafOf({Point2(102, 51, "A")}), 2, "lies outside"},
      {"half box not a cut", Area(kRoot, {Area({102, 52, 99, 48}, {Area({102, 52, 99, 50}, {a})})}),
       2, "longitude half at offset 21 has the box (east 102, north 52, west 99, south 48)"},
      {"half box clipped to its parent",
       Area({9, 9, 0, 0}, {Area({9, 9, 5, 0}, {Area({9, 9, 5, 5}, {Point2(8, 8, "n")})})}), 2,
       "longitude half at offset 21"},
      {"half north differs",
       Area(kRoot, {Area({102, 51, 100, 48}, {Area({102, 51, 100, 50}, {a})})}), 2,
       "longitude half at offset 21"},
      {"quarter south not a cut", Area(kRoot, {Area(kEastHalf, {Area({102, 52, 100, 49}, {a})})}),
       2, "latitude quarter at offset 42 has the box"},
      {"quarter east not clipped",
       Area({9, 9, 0, 0}, {Area({10, 9, 5, 0}, {Area({10, 9, 5, 5}, {Point2(8, 8, "n")})})}), 2,
       "latitude quarter at offset 42"},
      {"points out of longitude order", leafOf({Point2(101, 50, "B"), Point2(100, 51, "A")}), 2,
       "has longitude 100, smaller than the 101"},
      {"mixed children", leafOf({a, Area(kNorthQuarter, {a})}), 2, "mixes area and point records"},
      {"empty half", Area(kRoot, {Area(kEastHalf, {})}), 2,
       "longitude half at offset 21 holds no records"},
      {"empty root", Area(kRoot, {}), 2, "root area at offset 0 holds no records"},
      {"root holds points", Area(kRoot, {a}), 2, "root area at offset 0 holds point records"},
      {"half holds points", Area(kRoot, {Area(kEastHalf, {a})}), 2,
       "longitude half at offset 21 holds point records"},
      {"three halves",
       Area(kRoot, {Area(kWestHalf, {Area({100, 52, 98, 50}, {Point2(99, 51, "w")})}),
                    Area(kEastHalf, {Area(kNorthQuarter, {a})}),
                    Area(kEastHalf, {Area(kNorthQuarter, {a})})}),
       2, "root area at offset 0 holds a third area (offset 135); at most 2"},
      {"two halves in one slot",
       Area(kRoot, {Area(kEastHalf, {Area(kNorthQuarter, {a})}),
                    Area(kEastHalf, {Area(kNorthQuarter, {a})})}),
       2, "areas at offsets 21 and 78 both take the eastern slot"},
      {"east before west",
       Area(kRoot, {Area(kEastHalf, {Area(kNorthQuarter, {a})}),
                    Area(kWestHalf, {Area({100, 52, 98, 50}, {Point2(99, 51, "w")})})}),
       2, "west must come before east"},
      {"north before south",
       Area(kRoot, {Area(kEastHalf,
                         {Area(kNorthQuarter, {a}), Area(kSouthQuarter, {Point2(100, 48, "s")})})}),
       2, "south must come before north"},
      {"21 points in a leaf that should be divided", OnePointFile(Repeat(Point2(100, 50, "P"), 21)),
       2, "leaf quarter at offset 42 holds 21 points; it should have been divided"},
      {"a quarter of 20 points divided", divided20, 2,
       "latitude quarter at offset 42 is divided although it holds only 20 points"},
      {"a quarter divided below half width 2", dividedTooFar, 2,
       "latitude quarter at offset 84 is divided although the node it was cut from (offset 42) has "
       "half width 1 and half height 1"},
      {"type 2 where type 3 is expected", good, 3,
       "has type 2; every point record of this file should have type 3"},
      {"type 3 where type 2 is expected", leafOf({Point3(100, 50, "A", "B", "")}), 2,
       "should have type 2"},
      {"deleted record inside", leafOf({std::string(1, '\0') + Le32(5)}), 2,
       "deleted record (type 0) at offset 63"},
      {"unknown record type", leafOf({std::string(1, '\7') + Le32(5)}), 2, "unknown type 7"},
      {"point record below its smallest size", leafOf({WithSize(a, 13)}), 2,
       "below the smallest size 14"},
      {"name shorter than the size says",
       leafOf({WithSize(Point2(100, 50, std::string("A\0B", 3)), 17)}), 2,
       "has size 17 but its strings give 15"},
      {"point size running past its area", badPointSize, 2, "the record at offset 63 (size 16)"},
      {"name without its zero byte",
       leafOf({std::string(1, '\2') + Le32(14) + Le32(100) + Le32(50) + "A"}), 2,
       "string 1 of 1 has no zero byte"},
      {"extended record with two strings",
       leafOf({std::string(1, '\3') + Le32(17) + Le32(100) + Le32(50) + std::string("A\0B\0", 4)}),
       3, "string 3 of 3 has no zero byte"},
      {"point record of 1030 bytes", leafOf({Point2(100, 50, std::string(1016, 'n'))}), 2,
       "is 1030 bytes long; at most 1029"},
      {"root with an empty box",
       Area({98, 52, 98, 48}, {Area(kEastHalf, {Area(kNorthQuarter, {a})})}), 2,
       "root area at offset 0 has an empty box"},
  };
  for (const Case& c : cases) {
    LmkCheckResult r = CheckLmkFile(c.file, c.type);
    EXPECT_FALSE(r.ok) << c.what;
    // Being rejected isn't enough: the message must name the intended fault, or the file may have
    // failed on another rule and this one would go untested. Rewording a message in the checker
    // means changing the table too.
    EXPECT_NE(r.error.find(c.complaint), std::string::npos)
        << c.what << "\n  expected a complaint containing: " << c.complaint
        << "\n  got: " << r.error;
  }
  // The longest allowed record passes.
  EXPECT_TRUE(CheckLmkFile(leafOf({Point2(100, 50, std::string(1015, 'n'))}), 2).ok);
}

// Checks the reference writer and the checker against each other on larger sets. They have to
// agree on every cut, clip and leaf size, so changing a tree rule in one of them fails here.
TEST(LmkChecker, AcceptsReferenceTreesOfGeneratedSets) {
  struct Case {
    const char* what;
    std::vector<TestPoint> points;
    std::int64_t largestLeaf;  // upper bound, or the exact size of a leaf that cannot be split
  };
  // The duplicates hold each of 40 places about 2000 / 40 = 50 times. Points at one place can't be
  // parted by any cut, so a bound of 20 would be wrong there; 80 leaves room for uneven draws.
  const Case cases[] = {
      {"uniform", UniformWorldPoints(3000, 1), 20},
      {"clustered, some extended", ClusteredPoints(3000, 2, 5, 300, ExtraStrings::kSome), 20},
      // The root's half width is 2 and its quarters' 1, so below the first
      // division every quarter stays a leaf however many points it holds.
      {"one longitude", OneLongitudePoints(400, 3, -1234567), 400},
      {"one place", OnePlacePoints(300, 4567890, -123456, ExtraStrings::kAll), 300},
      {"duplicates", DuplicatePoints(2000, 5, 40), 80},
  };
  for (const Case& c : cases) {
    const std::string file = ReferenceOverlay(c.points);
    EXPECT_EQ(VerifyOverlay(file, c.points), "") << c.what;
    // The record type belongs to the whole file: a single point with a second or third string
    // turns every record into type 3.
    LmkCheckResult r = CheckLmkFile(file, NeedsExtendedRecords(c.points) ? 3 : 2);
    ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
    EXPECT_EQ(r.points.size(), c.points.size()) << c.what;
    EXPECT_LE(r.largestLeaf, c.largestLeaf) << c.what;
    EXPECT_EQ(r.rootBox, ExpectedRootBox(c.points)) << c.what;
  }
  // Points that share a place always end in one leaf, however many.
  EXPECT_EQ(CheckLmkFile(ReferenceOverlay(OnePlacePoints(300, 0, 0)), 2).largestLeaf, 300);
}

TEST(LmkChecker, VerifyOverlayCatchesWrongContents) {
  const std::vector<TestPoint> points = ClusteredPoints(500, 7, 3, 1000);
  const std::string file = ReferenceOverlay(points);
  ASSERT_EQ(VerifyOverlay(file, points), "");

  // The file now holds one point more than expected; its tree is still valid, so this has to come
  // out of the comparison of the points.
  std::vector<TestPoint> fewer(points.begin() + 1, points.end());
  EXPECT_NE(VerifyOverlay(file, fewer).find("point sets differ"), std::string::npos);

  // Changing a name moves no box and alters no record type, so the difference must appear as a
  // pair: the new name missing and the old one unexpected.
  std::vector<TestPoint> renamed = points;
  renamed[10].name += "!";
  const std::string diff = VerifyOverlay(file, renamed);
  EXPECT_NE(diff.find("missing: " + Describe(renamed[10])), std::string::npos) << diff;
  EXPECT_NE(diff.find("unexpected: " + Describe(points[10])), std::string::npos) << diff;

  // A point at the greatest longitude pushes the expected root box east, while the file keeps the
  // box of the original points.
  std::vector<TestPoint> widened = points;
  widened.push_back({kMaxTestX, 0, "far east", "", ""});
  EXPECT_NE(VerifyOverlay(ReferenceOverlay(points), widened).find("root box"), std::string::npos);

  // One third string is enough to make the expected type 3 for all records, and the file was
  // written with type 2.
  std::vector<TestPoint> extended = points;
  extended[0].third = "t";
  EXPECT_NE(VerifyOverlay(file, extended).find("should have type 3"), std::string::npos);
}

// Every box and size of a valid file follows from the root box and the
// points, so no change of a single byte and no cut can go unnoticed.
TEST(LmkChecker, EverySingleByteChangeIsCaught) {
  // Runs once with type 2 records and once with type 3, so that the extra strings and their zero
  // bytes are changed as well.
  for (ExtraStrings extra : {ExtraStrings::kNone, ExtraStrings::kAll}) {
    const std::vector<TestPoint> points = ClusteredPoints(60, 21, 2, 50, extra);
    const std::string file = ReferenceOverlay(points);
    ASSERT_EQ(VerifyOverlay(file, points), "");
    // A single point already needs three areas. More than five means that the file has real
    // branches, so the loop below also changes bytes in the heads of sibling areas.
    ASSERT_GT(CheckLmkFile(file, extra == ExtraStrings::kNone ? 2 : 3).areaCount, 5);
    for (std::size_t i = 0; i < file.size(); ++i) {
      // The lowest bit, the highest bit and all bits: the smallest change of a byte, one that
      // flips the sign when it hits the top byte of a coordinate, and its full complement.
      for (unsigned char flip : {0x01, 0x80, 0xff}) {
        std::string changed = file;
        changed[i] = static_cast<char>(changed[i] ^ flip);
        ASSERT_NE(VerifyOverlay(changed, points), "") << "byte " << i << " ^ " << int{flip};
      }
    }
    // Starts with the empty file and stops one byte short of the whole. Both record types are
    // tried, so a cut can't be rejected merely for a wrong expected type.
    for (std::size_t n = 0; n < file.size(); ++n) {
      ASSERT_FALSE(CheckLmkFile(file.substr(0, n), 2).ok) << "cut to " << n;
      ASSERT_FALSE(CheckLmkFile(file.substr(0, n), 3).ok) << "cut to " << n;
    }
  }
}

TEST(LmkChecker, DiffPointSetsCountsRepeats) {
  // p and q differ in the second string alone, and r carries a byte above 127 and a quote, which
  // the report has to escape.
  const TestPoint p{1, 2, "p", "", ""}, q{1, 2, "p", "s", ""}, r{-5, 7, "Caf\xe9\"", "", "t"};
  // Order doesn't matter but the number of copies does: two p and one q match in any order, while
  // the next case has one p too few.
  EXPECT_EQ(DiffPointSets({p, q, p}, {p, p, q}), "");
  EXPECT_EQ(DiffPointSets(std::vector<TestPoint>{}, {}), "");

  // The first argument is the set that was found and the second the one expected, so the lacking p
  // counts as missing, not as unexpected.
  const std::string once = DiffPointSets({p, q}, {p, p, q});
  EXPECT_NE(once.find("1 expected points missing, 0 found points not expected"), std::string::npos)
      << once;
  EXPECT_NE(once.find("missing: x=1 y=2 name=\"p\" second=\"\" third=\"\""), std::string::npos)
      << once;

  const std::string extra = DiffPointSets({p, r}, {p});
  EXPECT_NE(extra.find("unexpected: x=-5 y=7 name=\"Caf\\xe9\\x22\" second=\"\" third=\"t\""),
            std::string::npos)
      << extra;

  // 30 found points against none expected, with 5 listed at most, leave 30 - 5 = 25 for the
  // closing count.
  std::vector<TestPoint> many;
  for (int i = 0; i < 30; ++i) many.push_back({i, i, "m", "", ""});
  const std::string cut = DiffPointSets(many, std::vector<TestPoint>{}, 5);
  EXPECT_NE(cut.find("... and 25 more unexpected"), std::string::npos) << cut;
  EXPECT_EQ(std::count(cut.begin(), cut.end(), '\n'), 7);
}

// --- The generators. ---

TEST(PointGenerators, AreDeterministicAndStayInRange) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    std::vector<TestPoint> (*make)(std::uint64_t seed);
  };
  // OnePlacePoints is absent because it takes no seed. The clusters have a radius of 5000000
  // units, 50 degrees, so that points can be thrown past the edge of the world and have to be
  // clamped; the single longitude lies right on the limit.
  const Case cases[] = {
      {"uniform", [](std::uint64_t s) { return UniformWorldPoints(2000, s, ExtraStrings::kSome); }},
      {"clustered", [](std::uint64_t s) { return ClusteredPoints(2000, s, 4, 5000000); }},
      {"one longitude", [](std::uint64_t s) { return OneLongitudePoints(2000, s, kMaxTestX); }},
      {"duplicates",
       [](std::uint64_t s) { return DuplicatePoints(2000, s, 30, ExtraStrings::kAll); }},
  };
  for (const Case& c : cases) {
    const std::vector<TestPoint> points = c.make(11);
    ASSERT_EQ(points.size(), 2000u) << c.what;
    EXPECT_EQ(points, c.make(11)) << c.what;
    // A different seed must change the set, or a generator that ignores its seed would pass the
    // line above.
    EXPECT_NE(points, c.make(12)) << c.what;
    for (const TestPoint& p : points) {
      ASSERT_LE(std::abs(p.x), kMaxTestX) << c.what;
      ASSERT_LE(std::abs(p.y), kMaxTestY) << c.what;
      for (const std::string* s : {&p.name, &p.second, &p.third}) {
        // The length of 4 is needed to get the zero byte into the set of characters. A double
        // quote or a line break would upset the POI text, and a zero byte would end a string early
        // in a record.
        ASSERT_EQ(s->find_first_of(std::string("\"\n\r\0", 4)), std::string::npos) << c.what;
      }
      // Names may start with spaces but must not end in one; the extra strings may. The cast keeps
      // bytes above 127, negative in a signed char, from failing the comparison.
      if (!p.name.empty()) {
        ASSERT_GT(static_cast<unsigned char>(p.name.back()), 32) << c.what << ": " << Describe(p);
      }
      // Within the record size limit.
      ASSERT_LE(16 + p.name.size() + p.second.size() + p.third.size(), 1029u);
    }
  }
}

TEST(PointGenerators, ShapesOfTheSets) {
  const std::vector<TestPoint> line = OneLongitudePoints(500, 1, -42);
  EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](const TestPoint& p) { return p.x == -42; }));
  // 500 draws from almost 18 million latitudes hardly ever collide, so fewer than 491 distinct
  // values would mean poor random numbers.
  std::set<std::int32_t> latitudes;
  for (const TestPoint& p : line) latitudes.insert(p.y);
  EXPECT_GT(latitudes.size(), 490u);

  const std::vector<TestPoint> place = OnePlacePoints(300, 123, -456);
  std::set<std::string> names;
  for (const TestPoint& p : place) {
    EXPECT_EQ(p.x, 123);
    EXPECT_EQ(p.y, -456);
    names.insert(p.name);
  }
  // Not all 300 names can be expected to differ: about 2 in 100 are empty, and long names of equal
  // length are the same text.
  EXPECT_GT(names.size(), 250u);

  const std::vector<TestPoint> dups = DuplicatePoints(2000, 9, 30);
  // Exactly 30, because DuplicatePoints puts each original in once before it starts to repeat
  // them.
  EXPECT_EQ(std::set<TestPoint>(dups.begin(), dups.end()).size(), 30u);

  // Three clusters of radius 1000: sorted by longitude, the points fall into
  // at most three runs without a gap wider than a cluster.
  std::vector<TestPoint> clustered = ClusteredPoints(1000, 3, 3, 1000);
  // Points compare by longitude first, so after sorting the differences below can't be negative.
  std::sort(clustered.begin(), clustered.end());
  int runs = 1;
  for (std::size_t k = 1; k < clustered.size(); ++k) {
    if (clustered[k].x - clustered[k - 1].x > 2000) ++runs;
  }
  EXPECT_LE(runs, 3);

  // The fraction of points that satisfy pred. The cast comes before the division, which would
  // otherwise be done in whole numbers and give 0 for any share below 1. The list must not be
  // empty.
  auto share = [](const std::vector<TestPoint>& points, auto pred) {
    return static_cast<double>(std::count_if(points.begin(), points.end(), pred)) / points.size();
  };
  const std::vector<TestPoint> none = UniformWorldPoints(3000, 4);
  const std::vector<TestPoint> some = UniformWorldPoints(3000, 4, ExtraStrings::kSome);
  const std::vector<TestPoint> all = UniformWorldPoints(3000, 4, ExtraStrings::kAll);
  EXPECT_FALSE(NeedsExtendedRecords(none));
  EXPECT_TRUE(NeedsExtendedRecords(some));
  // With a single point the extra string can't be left to chance; the generator gives one to index
  // 0 in every case.
  EXPECT_TRUE(NeedsExtendedRecords(UniformWorldPoints(1, 4, ExtraStrings::kSome)));
  const double extended =
      share(some, [](const TestPoint& p) { return !p.second.empty() || !p.third.empty(); });
  // Three of twelve draws add a string, so about 0.25 is expected, and the limits are wide enough
  // for any reasonable seed.
  EXPECT_GT(extended, 0.1);
  EXPECT_LT(extended, 0.4);
  EXPECT_GT(share(some, [](const TestPoint& p) { return p.second.empty() && !p.third.empty(); }),
            0);
  // An exact comparison is fine here: MakeExtra returns no empty string, so the count equals the
  // size and the quotient is exactly 1.
  EXPECT_EQ(share(all, [](const TestPoint& p) { return !p.second.empty(); }), 1.0);
  // About 2 in 100 names are empty, 3 in 100 are long and 7 in 100 hold bytes above 127, so 3000
  // points all but guarantee each of these kinds.
  EXPECT_GT(share(none, [](const TestPoint& p) { return p.name.empty(); }), 0);
  EXPECT_GT(share(none, [](const TestPoint& p) { return p.name.size() >= 150; }), 0);
  EXPECT_GT(share(none,
                  [](const TestPoint& p) {
                    return std::any_of(p.name.begin(), p.name.end(),
                                       [](char c) { return static_cast<unsigned char>(c) >= 128; });
                  }),
            0);
}

TEST(PointGenerators, PoiTextLinesHaveTheCanonicalForm) {
  EXPECT_EQ(PoiTextLine({412345, 5212345, "Name", "", ""}), "   4.12345 ,   52.12345 , \"Name\"\n");
  // "-179.99999" fills the ten columns exactly, so the numbers stay aligned over the whole range
  // in use.
  EXPECT_EQ(PoiTextLine({kMaxTestX, -kMaxTestY, "a", "b", ""}),
            " 179.99999 ,  -89.99999 , \"a\" , \"b\"\n");
  // The empty second string is written because a third one follows; without it "t" would be read
  // back as the second.
  EXPECT_EQ(PoiTextLine({-kMaxTestX, -1, "", "", "t"}),
            "-179.99999 ,   -0.00001 , \"\" , \"\" , \"t\"\n");
  EXPECT_EQ(PoiTextLine({0, 0, "x", "y", "z"}),
            "   0.00000 ,    0.00000 , \"x\" , \"y\" , \"z\"\n");
  // Single quotes are chosen when a string has a double quote and no single one. A string with
  // both kinds stays in double quotes.
  EXPECT_EQ(PoiTextLine({0, 0, "a\"b", "it's", "\"'"}),
            "   0.00000 ,    0.00000 , 'a\"b' , \"it's\" , \"\"'\"\n");
  EXPECT_EQ(PoiText({{1, 2, "a", "", ""}, {3, 4, "b", "", ""}}),
            "   0.00001 ,    0.00002 , \"a\"\n   0.00003 ,    0.00004 , \"b\"\n");
}

TEST(PointGenerators, DegreesReadBackToTheSameUnits) {
  std::int64_t checked = 0;
  // The lambda returns nothing, as ASSERT_EQ requires, and a failure leaves just this call of
  // check, not the test.
  auto check = [&](std::int64_t from, std::int64_t to, std::int64_t step) {
    for (std::int64_t v = from; v <= to; v += step) {
      const std::int32_t value = static_cast<std::int32_t>(v);
      const std::string text = FormatDegrees(value);
      ASSERT_EQ(ReadBackUnits(text.c_str(), nullptr), value) << text;
      // A correctly rounding reader agrees.
      ASSERT_EQ(std::llround(std::strtod(text.c_str(), nullptr) * 100000), v) << text;
      ++checked;
    }
  };
  // Every value within 3 degrees of zero, every value within 2 degrees of each limit, and a sample
  // of the rest. The step of 997 shares no factor with 100000, so the sampled values run through
  // many different decimals.
  check(-300000, 300000, 1);
  for (std::int64_t edge : {std::int64_t{kMaxTestX}, std::int64_t{kMaxTestY}}) {
    check(edge - 200000, edge, 1);
    check(-edge, -edge + 200000, 1);
  }
  check(-kMaxTestX, kMaxTestX, 997);
  // The dense ranges give 600001 + 4 * 200001 = 1400005 values even without the sample, so a range
  // that was skipped or ended early is noticed.
  EXPECT_GT(checked, 1400000);
}

TEST(PointGenerators, PoiTextReadsBackToThePoints) {
  for (ExtraStrings extra : {ExtraStrings::kNone, ExtraStrings::kSome, ExtraStrings::kAll}) {
    const std::vector<TestPoint> points = ClusteredPoints(2000, 8, 6, 20000, extra);
    // Goes first because it lists the points that differ; the plain comparison after it adds that
    // the order of the lines is kept.
    EXPECT_EQ(DiffPointSets(ReadBackPoiText(PoiText(points)), points), "");
    EXPECT_EQ(ReadBackPoiText(PoiText(points)), points);
  }
}

}  // namespace
}  // namespace lmk::test
