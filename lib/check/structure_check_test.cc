#include "lmk/structure_check.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lmk/byte_sink.h"
#include "lmk/byte_source.h"
#include "lmk/overlay_builder.h"
#include "tests/support/brute_force_check.h"
#include "tests/support/lmk_checker.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_source.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::Area;
using test::kEastHalf;
using test::kNorthQuarter;
using test::kRoot;
using test::kWestHalf;
using test::Le32;
using test::OnePointFile;
using test::Point2;
using test::Point3;
using test::Repeat;
using test::WithSize;

CheckReport Check(const std::string& file, CheckLevel level = CheckLevel::kShape) {
  MemorySource source(file);
  return CheckOverlay(&source, level);
}

std::string Faults(const CheckReport& report) {
  std::string out;
  for (const Fault& f : report.faults) {
    out +=
        "rule " + std::to_string(f.rule) + " at " + std::to_string(f.offset) + ": " + f.text + "\n";
  }
  return out;
}

std::string Overlay(const std::vector<test::TestPoint>& points) {
  OverlayBuilder builder;
  for (const test::TestPoint& p : points)
    EXPECT_FALSE(builder.AddPoint(p.x, p.y, p.name, p.second, p.third));
  MemorySink out;
  EXPECT_FALSE(builder.Write(&out));
  return out.bytes();
}

int PointType(const std::vector<test::TestPoint>& points) {
  return test::NeedsExtendedRecords(points) ? 3 : 2;
}

TEST(StructureCheck, FindsNoFaultInBuiltOverlays) {
  const std::vector<test::TestPoint> sets[] = {
      test::UniformWorldPoints(20000, 51),
      test::ClusteredPoints(20000, 52, 5, 3000, test::ExtraStrings::kSome),
      test::DuplicatePoints(5000, 53, 200),
      test::OneLongitudePoints(2000, 54, -1234567),
      test::OnePlacePoints(300, 4567890, -123456, test::ExtraStrings::kAll),
  };
  for (const auto& points : sets) {
    for (const std::string& file : {Overlay(points), test::ReferenceOverlay(points)}) {
      CheckReport report = Check(file);
      EXPECT_TRUE(report.ok()) << Faults(report);
      // The tests' own checker agrees.
      test::LmkCheckResult checked = test::CheckLmkFile(file, PointType(points));
      EXPECT_TRUE(checked.ok) << checked.error;
    }
  }
  // Well formed, though LmkBuild writes neither.
  for (const std::string& file : {std::string(), std::string(1, '\0') + Le32(5)}) {
    EXPECT_TRUE(Check(file, CheckLevel::kFormat).ok());
    CheckReport shape = Check(file);
    ASSERT_EQ(shape.faults.size(), 1u) << Faults(shape);
    EXPECT_EQ(shape.faults[0].rule, kRuleOneRoot);
    EXPECT_EQ(shape.faults[0].offset, 0);
  }
}

// A root, its half and the half's quarter, all with the one-unit box `box`
// (each the exact cut of the one around it), holding `point`.
std::string EdgeChain(const test::LmkBox& box, const std::string& point) {
  return Area(box, {Area(box, {Area(box, {point})})});
}

struct PlantedFault {
  const char* what;
  std::string file;
  int rule;
  std::int64_t offset;
  std::string checkerSays;  // a piece of the tests' checker's complaint
};

// Small files that break one rule each, every rule once.
std::vector<PlantedFault> PlantedFaults() {
  const std::string a = Point2(100, 50, "A");
  const std::string good = OnePointFile({a});
  const std::string westHalf = Area(kWestHalf, {Area({100, 52, 98, 50}, {Point2(99, 51, "w")})});
  const std::string eastHalf = Area(kEastHalf, {Area(kNorthQuarter, {a})});
  return {
      {"file ends inside a head", good + std::string("\2\0", 2), kRuleHeadComplete, 78,
       "ends at offset 78"},
      {"unknown type", OnePointFile({std::string(1, '\7') + Le32(5)}), kRuleKnownType, 63,
       "offset 63 has the unknown type 7"},
      {"point below 14 bytes", OnePointFile({WithSize(a, 13)}), kRuleMinimumSize, 63,
       "offset 63 of type 2 has size 13"},
      {"area below 21 bytes", Area(kRoot, {WithSize(eastHalf, 20)}), kRuleMinimumSize, 21,
       "offset 21 of type 1 has size 20"},
      {"point past its area", OnePointFile({WithSize(a, 16)}), kRuleWithinParent, 63,
       "the record at offset 63 (size 16)"},
      {"root past the file", WithSize(good, 79), kRuleWithinParent, 0, "offset 0: size 79 exceeds"},
      {"area ends in a stub", OnePointFile({a, std::string(3, '\0')}), kRuleAreaSize, 42,
       "area at offset 42"},
      {"second top-level record", good + good, kRuleOneRoot, 78, "ends at offset 78"},
      {"point at the top", a, kRuleOneRoot, 0, "record at offset 0 has type 2"},
      {"empty file", "", kRuleOneRoot, 0, "the file is empty"},
      {"empty root", Area(kRoot, {}), kRuleAreaContents, 0,
       "root area at offset 0 holds no records"},
      {"area among points", OnePointFile({a, Area(kNorthQuarter, {a})}), kRuleAreaContents, 78,
       "(record at offset 78)"},
      {"deleted record in a leaf", OnePointFile({std::string(1, '\0') + Le32(5)}),
       kRuleAreaContents, 63, "deleted record (type 0) at offset 63"},
      {"three halves", Area(kRoot, {westHalf, eastHalf, eastHalf}), kRuleAreaContents, 135,
       "holds a third area (offset 135)"},
      {"half that is no cut",
       Area(kRoot, {Area({102, 52, 99, 48}, {Area({102, 52, 99, 50}, {a})})}), kRuleExactCuts, 21,
       "longitude half at offset 21 has the box"},
      {"quarter that is no cut", Area(kRoot, {Area(kEastHalf, {Area({102, 52, 100, 49}, {a})})}),
       kRuleExactCuts, 42, "latitude quarter at offset 42 has the box"},
      {"half holding points", Area(kRoot, {Area(kEastHalf, {a})}), kRuleExactCuts, 21,
       "longitude half at offset 21 holds point records"},
      {"east before west", Area(kRoot, {eastHalf, westHalf}), kRuleChildOrder, 78,
       "area at offset 78 follows"},
      {"two eastern halves", Area(kRoot, {eastHalf, eastHalf}), kRuleChildOrder, 78,
       "areas at offsets 21 and 78"},
      {"points out of longitude order", OnePointFile({Point2(101, 50, "B"), Point2(100, 51, "A")}),
       kRulePointOrder, 78, "point at offset 78 has longitude 100"},
      {"point on the north edge", OnePointFile({Point2(100, 52, "A")}), kRulePointInside, 63,
       "point at offset 63 (x 100, y 52) lies outside"},
      {"point west of its root",
       Area({102, 52, 101, 48}, {Area({102, 52, 101, 48}, {Area({102, 52, 101, 50}, {a})})}),
       kRulePointInside, 63, "point at offset 63"},
      {"21 points in one leaf", OnePointFile(Repeat(Point2(100, 50, "P"), 21)), kRuleLeafSize, 42,
       "leaf quarter at offset 42 holds 21 points"},
      {"a quarter of 20 points divided",
       OnePointFile({Area({101, 52, 100, 50},
                          {Area({101, 51, 100, 50}, Repeat(Point2(100, 50, "P"), 20))})}),
       kRuleLeafSize, 42, "latitude quarter at offset 42 is divided although it holds only 20"},
      {"a quarter divided below half width 2",
       OnePointFile(
           {Area({101, 52, 100, 50},
                 {Area({101, 51, 100, 50},
                       {Area({101, 51, 100, 50},
                             {Area({101, 51, 100, 50}, Repeat(Point2(100, 50, "P"), 25))})})})}),
       kRuleLeafSize, 84, "latitude quarter at offset 84 is divided although the node"},
      {"point record of 1,030 bytes", OnePointFile({Point2(100, 50, std::string(1016, 'n'))}),
       kRuleRecordLimit, 63, "offset 63 is 1030 bytes long"},
      {"two point types", OnePointFile({a, Point3(100, 51, "B", "", "")}), kRuleOnePointType, 78,
       "point record at offset 78 has type 3"},
      // Inside every box around it, but on the world's east edge.
      {"point at 180 degrees", EdgeChain({18000001, 1, 18000000, 0}, Point2(18000000, 0, "E")),
       kRuleInsideWorld, 63, "point at offset 63 (x 18000000, y 0) lies on or beyond the world's edge"},
  };
}

// The check and the plain reference find the same faults, in the same
// order, with the same texts, and stop at the same one.
void ExpectSameAsBruteForce(const std::string& file, const std::string& what,
                            std::size_t maxFaults = 100) {
  MemorySource source(file);
  const CheckReport check = CheckOverlay(&source, CheckLevel::kShape, maxFaults);
  EXPECT_EQ(test::ReportText(check), test::ReportText(test::BruteForceCheck(file, maxFaults)))
      << what;
}

// A point on any edge of the world, or beyond it, is a shape fault of its
// own, even where every box around it holds it; one unit inside, none.
TEST(StructureCheck, PointsOnTheWorldsEdgeAreFaults) {
  struct Case {
    std::int32_t x, y;
    bool fault;
  } cases[] = {
      {17999999, 8999999, false}, {-17999999, -8999999, false}, {18000000, 0, true},
      {-18000000, 0, true},       {0, 9000000, true},           {0, -9000000, true},
      {-2147483645, 2147483000, true},
  };
  for (const Case& c : cases) {
    const std::string file = EdgeChain({c.x + 1, c.y + 1, c.x, c.y}, Point2(c.x, c.y, "P"));
    CheckReport report = Check(file);
    EXPECT_FALSE(report.error);
    std::string where = std::to_string(c.x) + ", " + std::to_string(c.y);
    if (!c.fault) {
      EXPECT_TRUE(report.ok()) << where << "\n" << Faults(report);
      continue;
    }
    ASSERT_EQ(1u, report.faults.size()) << where << "\n" << Faults(report);
    EXPECT_EQ(kRuleInsideWorld, report.faults[0].rule) << where;
    EXPECT_EQ(63, report.faults[0].offset) << where;
    EXPECT_NE(std::string::npos, report.faults[0].text.find("(x " + std::to_string(c.x))) << where;
    EXPECT_TRUE(Check(file, CheckLevel::kFormat).ok()) << where;
  }
  // Among the other faults of its point, in their place: after the record
  // limit, before the point's order and its boxes; a point at the top
  // level has it too.
  const std::string far = Point2(18000000, 0, std::string(1016, 'n'));
  const std::string file = OnePointFile({Point2(100, 50, "A"), far});
  ExpectSameAsBruteForce(file, "far point after a near one");
  CheckReport report = Check(file);
  std::vector<int> rules;
  for (const Fault& f : report.faults) rules.push_back(f.rule);
  EXPECT_EQ((std::vector<int>{kRuleRecordLimit, kRuleInsideWorld, kRulePointInside}), rules) << Faults(report);
  const std::string alone = Point2(18000000, 0, "T");
  ExpectSameAsBruteForce(alone, "far point at the top");
  CheckReport top = Check(alone);
  ASSERT_EQ(2u, top.faults.size()) << Faults(top);
  EXPECT_EQ(kRuleOneRoot, top.faults[0].rule);
  EXPECT_EQ(kRuleInsideWorld, top.faults[1].rule);
}

// `levels` nested areas of one unit around (100, 50), each its own half or
// quarter, the innermost holding `leaf`; the area at depth `odd` (if any)
// has its box one unit to the east.
std::string UnitChain(int levels, const std::vector<std::string>& leaf, int odd = -1) {
  auto box = [&](int depth) {
    return depth == odd ? test::LmkBox{102, 51, 101, 50} : test::LmkBox{101, 51, 100, 50};
  };
  std::string inner = Area(box(levels - 1), leaf);
  for (int depth = levels - 2; depth >= 0; --depth) inner = Area(box(depth), {inner});
  return inner;
}

// One planted fault per rule: the check names that rule at that offset as
// its first fault, and the tests' own checker rejects the file too, naming
// the same place.
TEST(StructureCheck, FindsEachPlantedFaultWithItsRuleAndOffset) {
  const std::vector<PlantedFault> cases = PlantedFaults();
  std::set<int> rules;
  for (const PlantedFault& c : cases) {
    CheckReport report = Check(c.file);
    ASSERT_FALSE(report.faults.empty()) << c.what;
    EXPECT_EQ(report.faults[0].rule, c.rule) << c.what << "\n" << Faults(report);
    EXPECT_EQ(report.faults[0].offset, c.offset) << c.what << "\n" << Faults(report);
    EXPECT_FALSE(report.error) << c.what;
    rules.insert(c.rule);
    // Format rules hold the format level to account; shape rules do not.
    EXPECT_EQ(Check(c.file, CheckLevel::kFormat).ok(), c.rule > kRuleAreaSize) << c.what;
    test::LmkCheckResult checked = test::CheckLmkFile(c.file, 2);
    EXPECT_FALSE(checked.ok) << c.what;
    EXPECT_NE(checked.error.find(c.checkerSays), std::string::npos)
        << c.what << ": the tests' checker says " << checked.error;
  }
  const std::set<int> all = {1, 2, 3, 4, 5, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  EXPECT_EQ(rules, all);
  for (int rule : all) EXPECT_STRNE(RuleText(rule), "no such rule") << rule;
}

// The two checks agree on every damaged copy of small overlays: whatever the
// library finds at fault, the tests' checker rejects too. (The tests' checker
// also holds point records to their string lengths, which no rule covers.)
TEST(StructureCheck, AgreesWithTheTestsCheckerOnEveryByteChangeAndCut) {
  for (test::ExtraStrings extra : {test::ExtraStrings::kNone, test::ExtraStrings::kAll}) {
    const std::vector<test::TestPoint> points = test::ClusteredPoints(60, 61, 2, 50, extra);
    const std::string file = Overlay(points);
    const int type = PointType(points);
    ASSERT_TRUE(Check(file).ok());
    int faulty = 0;
    auto agree = [&](const std::string& changed, const std::string& what) {
      ExpectSameAsBruteForce(changed, what);
      CheckReport report = Check(changed);
      if (report.ok()) return;
      ++faulty;
      ASSERT_FALSE(test::CheckLmkFile(changed, type).ok) << what << "\n" << Faults(report);
    };
    for (std::size_t i = 0; i < file.size(); ++i) {
      for (unsigned char flip : {0x01, 0x80, 0xff}) {
        std::string changed = file;
        changed[i] = static_cast<char>(changed[i] ^ flip);
        agree(changed, "byte " + std::to_string(i) + " ^ " + std::to_string(flip));
      }
    }
    for (std::size_t n = 0; n < file.size(); ++n)
      agree(file.substr(0, n), "cut to " + std::to_string(n));
    EXPECT_GT(faulty, static_cast<int>(file.size()));
  }
}

// Each point is tested against every box around it, and a fault names the
// innermost box that misses it, whatever the depth.
TEST(StructureCheck, AgreesWithTheBruteForceCheckOnCraftedFiles) {
  const std::string a = Point2(100, 50, "A");
  struct Case {
    const char* what;
    std::string file;
    std::string says;  // a piece of one of its faults; empty: not looked at
  };
  std::vector<Case> cases;
  for (const PlantedFault& c : PlantedFaults()) cases.push_back({c.what, c.file, ""});
  // The node east 9, north 9, west 0, south 0 has e = 5: its eastern half
  // reaches to 10, its quarters are clipped at 9.
  const test::LmkBox root{9, 9, 0, 0};
  const test::LmkBox east{10, 9, 5, 0};
  const test::LmkBox south{9, 5, 5, 0};
  const test::LmkBox unclipped{10, 5, 5, 0};
  const std::vector<Case> more = {
      {"an eastern half one unit past its parent",
       Area(root, {Area(east, {Area(south, {Point2(8, 2, "p")})})}), ""},
      {"a point on the clipped east edge of a quarter",
       Area(root, {Area(east, {Area(south, {Point2(9, 2, "p")})})}),
       "point (x 9, y 2) outside the box (east 9, north 5, west 5, south 0) of the area at offset 42"},
      {"a point in its leaf and its half, but east of the root",
       Area(root, {Area(east, {Area(unclipped, {Point2(9, 2, "p")})})}),
       "outside the box (east 9, north 9, west 0, south 0) of the area at offset 0"},
      {"a point that misses its half and the root: the half is named",
       Area(root, {Area({8, 9, 5, 0}, {Area(unclipped, {Point2(9, 2, "p")})})}),
       "outside the box (east 8, north 9, west 5, south 0) of the area at offset 21"},
      {"a point south and west of the root only",
       Area({9, 9, 3, 3}, {Area(east, {Area(unclipped, {Point2(6, 1, "p")})})}),
       "of the area at offset 0"},
      {"two roots, the second holding a point at the top",
       OnePointFile({a}) + Area(kRoot, {a, Area(kNorthQuarter, {})}), "a second top-level record"},
      {"a chain of 61 unit areas", UnitChain(61, Repeat(a, 25)), "latitude quarter divided"},
      {"a chain of 400 unit areas whose leaf is a half", UnitChain(400, {a, Point2(100, 51, "N")}),
       "latitude quarter divided"},
      {"a deleted record deep down", UnitChain(301, {a, std::string(1, '\0') + Le32(5), a}),
       "latitude quarter divided"},
      {"an area shifted in the middle of a chain", UnitChain(301, Repeat(a, 30), 150),
       "latitude quarter divided"},
      {"a chain cut short", UnitChain(201, Repeat(a, 3)).substr(0, 201 * 21 + 20), ""},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  for (const Case& c : cases) {
    ExpectSameAsBruteForce(c.file, c.what);
    if (c.says.empty()) continue;
    const std::string faults = Faults(Check(c.file));
    EXPECT_NE(faults.find(c.says), std::string::npos) << c.what << "\n" << faults;
  }
  // Cut off at every limit, the two stop at the same fault.
  const std::string many = UnitChain(31, Repeat(Point2(100, 52, "N"), 4), 9) + std::string("\2\0", 2);
  ASSERT_EQ(test::BruteForceCheck(many, 1000).faults.size(), 20u);
  for (std::size_t limit = 1; limit <= 21; ++limit) ExpectSameAsBruteForce(many, "limit", limit);
}

// A fault planted deep down is found where it is, and so is every fault of a
// point there, each naming the area that its point misses.
TEST(StructureCheck, FindsAPlantedFaultAtItsOffsetInADeepFile) {
  const int levels = 3001;
  std::vector<std::string> leaf = Repeat(Point2(100, 50, "P"), 50);
  leaf[17] = Point2(100, 51, "N");  // on the north edge of every box
  const std::string file = UnitChain(levels, leaf, 1000);
  MemorySource source(file);
  const CheckReport report = CheckOverlay(&source, CheckLevel::kShape, 10000);
  EXPECT_EQ(test::ReportText(report), test::ReportText(test::BruteForceCheck(file, 10000)));
  const std::int64_t firstPoint = 21 * levels;
  std::vector<const Fault*> outside;
  for (const Fault& f : report.faults) {
    if (f.rule == kRulePointInside) outside.push_back(&f);
  }
  ASSERT_EQ(outside.size(), 50u) << Faults(report);
  for (std::size_t i = 0; i < outside.size(); ++i) {
    EXPECT_EQ(outside[i]->offset, firstPoint + 15 * static_cast<std::int64_t>(i));
    EXPECT_EQ(outside[i]->text,
              i == 17 ? "point (x 100, y 51) outside the box (east 101, north 51, west 100, south 50) "
                        "of the area at offset 63000"
                      : "point (x 100, y 50) outside the box (east 102, north 51, west 101, south 50) "
                        "of the area at offset 21000");
  }
}

TEST(StructureCheck, StopsAtAFailingSourceAndAtTheFaultLimit) {
  const std::string file = Overlay(test::UniformWorldPoints(2000, 71));
  test::TestSource failing(file, 5000);
  CheckReport report = CheckOverlay(&failing, CheckLevel::kShape);
  EXPECT_EQ(report.error.kind, ErrorKind::kRead);
  EXPECT_FALSE(report.ok());

  // Every point of a leaf on its north edge: one fault each, up to the limit.
  std::vector<std::string> points;
  for (int i = 0; i < 10; ++i) points.push_back(Point2(100, 52, "N"));
  const std::string outside = OnePointFile(points);
  MemorySource source(outside);
  EXPECT_EQ(CheckOverlay(&source, CheckLevel::kShape, 4).faults.size(), 4u);
}

}  // namespace
}  // namespace lmk
