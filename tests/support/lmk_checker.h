// An independent structural check of the LMK overlay files that LmkBuild
// writes. It reads the bytes itself and shares no code with the builder, so
// a fault in the builder's tree or writer cannot hide behind the same fault
// in the check.
#ifndef LMK_TESTS_LMK_CHECKER_H_
#define LMK_TESTS_LMK_CHECKER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/point_generators.h"

namespace lmk::test {

// A box in the file's order: east and north exclusive, west and south inclusive.
struct LmkBox {
  std::int32_t east = 0;
  std::int32_t north = 0;
  std::int32_t west = 0;
  std::int32_t south = 0;
};
bool operator==(const LmkBox& a, const LmkBox& b);
std::string ToString(const LmkBox& box);  // "(east E, north N, west W, south S)"

// A point as found in the file. For type 2 records second and third are empty.
struct CheckedPoint {
  TestPoint point;
  std::int64_t offset = 0;      // file offset of the point record
  std::int64_t leafOffset = 0;  // file offset of the leaf area that holds it
  int depth = 0;                // number of areas around it, the root included
};

struct LmkCheckResult {
  bool ok = false;
  // Empty when ok; otherwise the first rule broken, naming the file offset of
  // the record at fault.
  std::string error;
  // Every point in file order. Complete only when ok.
  std::vector<CheckedPoint> points;
  LmkBox rootBox;
  std::int64_t areaCount = 0;    // area records, the root included
  std::int64_t leafCount = 0;    // areas that hold point records
  int maxDepth = 0;              // the largest CheckedPoint::depth
  std::int64_t largestLeaf = 0;  // the most point records in one leaf
};

// Checks that `bytes` has the shape of a file written by LmkBuild whose point
// records are all of type `pointType` (2 or 3):
//  - one top-level record, the root area, whose size is the file length;
//  - every area's size is 21 plus the sizes of the records directly inside;
//  - an area holds one or two areas, or at least one point record, never both
//    and never nothing;
//  - the root and every divided quarter hold longitude halves, a half holds
//    latitude quarters, a quarter holds points or halves;
//  - the halves and quarters are the exact cuts of the node being divided
//    (box E, N, W, S; e = (E - W + 1) / 2, h = (N - S + 1) / 2): a half is
//    west W or W + e, east west + e, north N, south S; a quarter is the half's
//    west, east min(half east, E), south S or S + h, north min(south + h, N);
//    each slot at most once, west before east and south before north;
//  - every point lies in every box around it, west <= x < east and
//    south <= y < north;
//  - a leaf quarter holds at most 20 points unless the node it was cut from
//    had e < 2 or h < 2; a divided quarter has more than 20 points beneath it
//    and was cut from a node with e >= 2 and h >= 2;
//  - the points of a leaf are in non-decreasing longitude;
//  - every point lies strictly inside the world, -18000000 < x < 18000000
//    and -9000000 < y < 9000000;
//  - point record sizes match their zero-terminated strings (type 2: 14 +
//    name length; type 3: 16 + the three lengths), at most 1029 bytes.
LmkCheckResult CheckLmkFile(const std::string& bytes, int pointType);

// The root box the builder gives a set of points imported in this order: the
// import box (the first point with a margin of one unit, then stretched to
// every further point) widened by one unit on every side.
LmkBox ExpectedRootBox(const std::vector<TestPoint>& points);

std::vector<TestPoint> PointsOf(const std::vector<CheckedPoint>& points);

// Compares two point sets as multisets: every expected point must be present
// exactly as often as it is expected. Returns "" when they match, else a
// readable account of the counts and of the first `maxShown` missing and
// unexpected points.
std::string DiffPointSets(const std::vector<TestPoint>& actual,
                          const std::vector<TestPoint>& expected, std::size_t maxShown = 10);
std::string DiffPointSets(const std::vector<CheckedPoint>& actual,
                          const std::vector<TestPoint>& expected, std::size_t maxShown = 10);

// The whole check of an overlay made from `expected`: CheckLmkFile with the
// record type the points call for (3 when any has a second or third string),
// the root box, and the point multiset. Returns "" when all hold, else the
// first complaint.
std::string VerifyOverlay(const std::string& bytes, const std::vector<TestPoint>& expected);

// One line per point for messages: x=.. y=.. name="..." second="..." third="...",
// bytes outside printable ASCII written as \xNN.
std::string Describe(const TestPoint& point);

}  // namespace lmk::test

#endif  // LMK_TESTS_LMK_CHECKER_H_
