/*
 * Checks PointLocator against a plain walk of the same bytes. A helper collects the points that
 * OpenOverlay yields, keyed by offset, then asks one locator about the offsets in and just around
 * the file and demands the same points with the same fields. The first two tests feed it whole,
 * cut and damaged overlays; the other two look at the size of the index, the fault it keeps and
 * the way a failing source is reported.
 */
#include "lmk/point_locator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lmk/byte_source.h"
#include "lmk/overlay.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_source.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::Area;
using test::Le32;
using test::LmqPoint;
using test::Point2;
using test::Point3;

// Owns copies of the strings, so that a point from Walk can still be compared after Walk's local
// source is gone.
struct Seen {
  int type;
  std::int32_t x, y;
  std::string name, second, third;
  bool operator==(const Seen&) const = default;
};

Seen Of(const OverlayPoint& p) {
  return {p.type, p.x, p.y, std::string(p.name), std::string(p.second), std::string(p.third)};
}

std::map<std::int64_t, Seen> Walk(const std::string& bytes, OverlayKind kind) {
  MemorySource source(bytes);
  std::map<std::int64_t, Seen> points;
  // The map tells nothing of a fault: it just holds the points the walk gave before it ended, and
  // the locator has to find those and no others.
  for (const OverlayPoint& p : OpenOverlay(source, kind)) points[p.offset] = Of(p);
  return points;
}

// Every offset of the file and a few beyond it: a point exactly where the
// walk gives one, with the walk's fields.
void ExpectAgreesAtEveryOffset(const std::string& bytes, OverlayKind kind) {
  std::map<std::int64_t, Seen> walked = Walk(bytes, kind);
  MemorySource source(bytes);
  // One locator serves all the lookups, so the first call builds the index and later LMK calls
  // also exercise the reader it keeps between them.
  PointLocator locator(source, kind);
  std::int64_t found = 0;
  // The size is cast to a signed type because -2 compared with an unsigned size would become a
  // huge number and the loop would not run at all.
  for (std::int64_t at = -2; at <= static_cast<std::int64_t>(bytes.size()) + 2; ++at) {
    OverlayPoint p;
    Result<bool> got = locator.ReadPointAt(at, &p);
    // Damaged bytes are no error to a lookup, which answers false from the fault on.
    ASSERT_TRUE(got.ok()) << got.error().reason;
    auto it = walked.find(at);
    ASSERT_EQ(*got, it != walked.end()) << "offset " << at;
    if (*got) {
      ++found;
      EXPECT_EQ(p.offset, at);
      EXPECT_EQ(Of(p), it->second) << "offset " << at;
    }
  }
  // Also catches a walked point whose offset lies outside the range tried above; the next line
  // ties the count made while indexing to the points really found.
  EXPECT_EQ(found, static_cast<std::int64_t>(walked.size()));
  EXPECT_EQ(locator.pointCount(), found);
}

std::string Truncated(std::string bytes, std::size_t n) { return bytes.substr(0, n); }

TEST(PointLocator, AgreesWithTheWalkAtEveryOffset) {
  std::string small = Area({200, 200, 0, 0}, {Point2(10, 20, ""), Point3(30, 40, "bc", "", "")});
  ASSERT_EQ(small.size(), 53u);  // records at 21 and 35
  std::string built = test::ReferenceOverlay(test::ClusteredPoints(300, 7, 3, 500, test::ExtraStrings::kSome));
  std::vector<std::string> many;
  // Names of 0 to 6 bytes give records of 14 to 20 bytes, so offsets follow no fixed step.
  for (int i = 0; i < 500; ++i) many.push_back(Point2(i, i, std::string(static_cast<std::size_t>(i % 7), 'n')));
  // With the area's own record there are 501, so the index keeps sixteen marks, for records 0, 32
  // and so on to 480, and lookups start from different ones.
  std::string flat = Area({1000, 1000, 0, 0}, many);
  std::string lmq;
  for (int i = 0; i < 200; ++i) {
    lmq += i % 3 == 0 ? LmqPoint(1, i, -i, "q") : LmqPoint(11, i, i, std::string(static_cast<std::size_t>(i % 5), 'r'));
    if (i % 17 == 0) lmq += test::LmqRecord(0, "dead");
    if (i % 29 == 0) lmq += test::LmqRecord(7, "other");
  }
  // A fault inside a tree whose sizes all hold: the walk ends there, so the
  // points after it, which the tree still leads to, are none.
  std::string unknownInside = Area({200, 200, 0, 0}, {Area({100, 200, 0, 0}, {Point2(1, 1, "a"), Point2(2, 2, "b")}),
                                                      Area({200, 200, 100, 0}, {Point2(150, 1, "c")})});
  // The outer head and the inner head take 21 bytes each and the point "a" 13 + 2 = 15, so byte 57
  // opens the next record.
  unknownInside[21 + 21 + 15] = 9;  // the type of "b"
  // The record really is 1 + 4 + 4995 = 5000 bytes long, as its size field says, so the walk stops
  // at the size itself and not at a missing byte.
  std::string tooLarge = Area({200, 200, 0, 0}, {Point2(1, 1, "a"), std::string(1, '\0') + Le32(5000) +
                                                                        std::string(4995, 'x'),
                                                 Point2(2, 2, "b")});
  // Areas whose sizes are wrong are read as heads alone.
  std::string wrongSizes = test::WithSize(Area({200, 200, 0, 0}, {Point2(1, 1, "a"), Point2(2, 2, "b")}), 30);

  struct Case {
    const char* what;
    std::string bytes;
    OverlayKind kind;
  };
  const std::vector<Case> cases = {
      {"53 bytes", small, OverlayKind::kLmk},
      {"built tree", built, OverlayKind::kLmk},
      {"one area, many points", flat, OverlayKind::kLmk},
      {"lmq", lmq, OverlayKind::kLmq},
      {"cut lmk", Truncated(built, built.size() / 2), OverlayKind::kLmk},
      {"cut lmq", Truncated(lmq, lmq.size() / 2 + 1), OverlayKind::kLmq},
      {"unknown type inside", unknownInside, OverlayKind::kLmk},
      {"record too large", tooLarge, OverlayKind::kLmk},
      {"wrong sizes", wrongSizes, OverlayKind::kLmk},
      {"lmk read as lmq", small, OverlayKind::kLmq},
      {"empty", "", OverlayKind::kLmk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectAgreesAtEveryOffset(c.bytes, c.kind);
  }
}

TEST(PointLocator, EveryTruncationAgreesWithTheWalk) {
  std::string built = test::ReferenceOverlay(test::UniformWorldPoints(30, 3, test::ExtraStrings::kAll));
  for (std::size_t n = 0; n <= built.size(); ++n) {
    SCOPED_TRACE(n);
    ExpectAgreesAtEveryOffset(built.substr(0, n), OverlayKind::kLmk);
    // A failed ASSERT leaves only the helper, so without this check the loop would go on through
    // the remaining lengths.
    if (HasFatalFailure()) return;
  }
}

TEST(PointLocator, TellsTheWalksFaultAndKeepsLittle) {
  // Each point takes 13 + 4 = 17 bytes. With the area there are 20001 records, so marks fall on
  // records 0 to 20000 in steps of 32: 626 marks, or 5008 bytes.
  std::vector<std::string> many(20000, Point2(5, 5, "abc"));
  std::string flat = Area({10, 10, 0, 0}, many);
  MemorySource source(flat);
  PointLocator locator(source, OverlayKind::kLmk);
  ASSERT_FALSE(locator.Index());
  EXPECT_FALSE(locator.fault());
  EXPECT_EQ(locator.pointCount(), 20000);
  // Offsets of every 32nd record, 8 bytes each.
  EXPECT_LE(locator.indexBytes(), (20001 / 32 + 1) * 8u);

  std::string cut = flat.substr(0, flat.size() - 3);
  MemorySource cutSource(cut);
  PointLocator cutLocator(cutSource, OverlayKind::kLmk);
  // Index succeeds on a cut file: the fault is kept apart and the records before it stay usable.
  ASSERT_FALSE(cutLocator.Index());
  EXPECT_EQ(cutLocator.fault().kind, ErrorKind::kEndInRecord);
  // The last point starts 17 bytes before the uncut end, at 340021 - 17 = 340004.
  EXPECT_EQ(cutLocator.fault().offset, static_cast<std::int64_t>(flat.size()) - 17);
  EXPECT_EQ(cutLocator.pointCount(), 19999);
}

TEST(PointLocator, AFailingSourceIsAnError) {
  std::string built = test::ReferenceOverlay(test::UniformWorldPoints(200, 5));
  std::map<std::int64_t, Seen> walked = Walk(built, OverlayKind::kLmk);
  // While indexing, and later, when a lookup reads what fails.
  test::TestSource failing(built, static_cast<std::int64_t>(built.size()) / 2);
  PointLocator locator(failing, OverlayKind::kLmk);
  OverlayPoint p;
  // The lookup indexes first, and that walk goes on past the point asked for, so even the first
  // point meets the failure.
  Result<bool> got = locator.ReadPointAt(walked.begin()->first, &p);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().kind, ErrorKind::kRead);
  // The flag is set only after a successful pass, so a later call would try to index again.
  EXPECT_FALSE(locator.indexed());

  std::string lmq = LmqPoint(11, 1, 2, "a") + LmqPoint(11, 3, 4, "b");
  test::TestSource lmqFailing(lmq, 20);
  PointLocator lmqLocator(lmqFailing, OverlayKind::kLmq);
  EXPECT_FALSE(lmqLocator.ReadPointAt(0, &p).ok());
}

}  // namespace
}  // namespace lmk
