#include "lmk/lmk_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "lmk/byte_source.h"
#include "tests/support/lmk_fixtures.h"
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
using test::Point2;
using test::Point3;
using test::WithSize;

// A record of any type with a size field and the bytes behind it.
std::string Rec(int type, std::int32_t size, const std::string& body = "") {
  return std::string(1, static_cast<char>(type)) + Le32(size) + body;
}

struct Walk {
  std::vector<LmkRecord> records;  // strings not kept
  std::string strings;             // all of them, each followed by '|'
  Error error;
  std::int64_t bytesRead = 0;
};

Walk Read(const std::string& bytes, LmkReadMode mode, bool strings = true) {
  MemorySource source(bytes);
  LmkReader reader(&source, mode);
  reader.ReadStrings(strings);
  Walk walk;
  LmkRecord r;
  while (reader.Next(&r)) {
    for (std::string_view text : {r.name, r.second, r.third}) walk.strings += std::string(text) + "|";
    r.name = r.second = r.third = {};
    walk.records.push_back(r);
  }
  walk.error = reader.error();
  walk.bytesRead = reader.bytesRead();
  return walk;
}

// Without its strings a walk gives the same records, fault and bytes read.
void ExpectSameWalkWithoutStrings(const std::string& bytes, LmkReadMode mode, const char* what) {
  const Walk with = Read(bytes, mode), without = Read(bytes, mode, false);
  ASSERT_EQ(with.records.size(), without.records.size()) << what;
  for (std::size_t i = 0; i < with.records.size(); ++i) {
    const LmkRecord &a = with.records[i], &b = without.records[i];
    EXPECT_TRUE(a.offset == b.offset && a.depth == b.depth && a.type == b.type && a.size == b.size &&
                a.box == b.box && a.x == b.x && a.y == b.y)
        << what << ": record " << i;
  }
  EXPECT_EQ(std::string(3 * without.records.size(), '|'), without.strings) << what;
  EXPECT_EQ(with.error.kind, without.error.kind) << what;
  EXPECT_EQ(with.error.offset, without.error.offset) << what;
  EXPECT_EQ(with.bytesRead, without.bytesRead) << what;
}

std::vector<int> Types(const Walk& walk) {
  std::vector<int> types;
  for (const LmkRecord& r : walk.records) types.push_back(r.type);
  return types;
}

struct Case {
  const char* what;
  std::string bytes;
  std::vector<int> types;  // of the records read before the end or the fault
  ErrorKind kind;
  std::int64_t offset;  // of the fault
};

void RunCases(const std::vector<Case>& cases, LmkReadMode mode) {
  for (const Case& c : cases) {
    Walk walk = Read(c.bytes, mode);
    EXPECT_EQ(Types(walk), c.types) << c.what;
    EXPECT_EQ(walk.error.kind, c.kind) << c.what << ": " << walk.error.reason;
    if (c.kind != ErrorKind::kNone) {
      EXPECT_EQ(walk.error.offset, c.offset) << c.what;
      EXPECT_FALSE(walk.error.reason.empty()) << c.what;
    }
    ExpectSameWalkWithoutStrings(c.bytes, mode, c.what);
  }
}

const std::string kPoint = Point2(100, 50, "A");             // 15 bytes
const std::string kOnePoint = test::OnePointFile({kPoint});  // 78 bytes

// The lenient reader finds LmkText's faults in LmkText's order: the size
// tests of types 2 and 3, then the body length, then the body, then the type.
TEST(LmkReader, LenientModeFindsTheDumpersFaultsInItsOrder) {
  RunCases(
      {
          {"empty", "", {}, ErrorKind::kNone, 0},
          {"a tree: areas are heads, their records follow",
           kOnePoint,
           {1, 1, 1, 2},
           ErrorKind::kNone,
           0},
          {"an area's size is not looked at",
           WithSize(Area(kRoot, {}), 0) + kPoint,
           {1, 2},
           ErrorKind::kNone,
           0},
          {"point record of 14 bytes", Point2(1, 2, ""), {2}, ErrorKind::kNone, 0},
          {"point record of 13 bytes",
           Rec(2, 13, std::string(8, 'x')),
           {},
           ErrorKind::kShortPoint,
           0},
          {"size test before the body", kPoint + Rec(2, 13), {2}, ErrorKind::kShortPoint, 15},
          {"negative point size", Rec(2, -1, std::string(20, 'x')), {}, ErrorKind::kShortPoint, 0},
          {"extended record of 16 bytes", Point3(1, 2, "", "", ""), {3}, ErrorKind::kNone, 0},
          {"extended record of 15 bytes",
           Rec(3, 15, std::string(10, 'x')),
           {},
           ErrorKind::kShortExtended,
           0},
          {"deleted record of 5 bytes", Rec(0, 5) + kPoint, {0, 2}, ErrorKind::kNone, 0},
          {"deleted size below 5 reads no body", Rec(0, -3) + kPoint, {0, 2}, ErrorKind::kNone, 0},
          {"body of 4,096 bytes", Rec(0, 4101, std::string(4096, 'x')), {0}, ErrorKind::kNone, 0},
          {"body of 4,097 bytes",
           Rec(0, 4102, std::string(4097, 'x')),
           {},
           ErrorKind::kRecordTooLarge,
           0},
          {"too large before unknown", Rec(7, 4102), {}, ErrorKind::kRecordTooLarge, 0},
          {"unknown type after its body", Rec(7, 6, "x") + kPoint, {}, ErrorKind::kUnknownType, 0},
          {"unknown type without a body", Rec(200, 3), {}, ErrorKind::kUnknownType, 0},
          {"cut body before unknown type", Rec(7, 10, "ab"), {}, ErrorKind::kEndInRecord, 0},
          {"cut inside a size field",
           kPoint + std::string("\2\1\0", 3),
           {2},
           ErrorKind::kEndInSize,
           15},
          {"cut inside a point's body",
           kPoint + kPoint.substr(0, 9),
           {2},
           ErrorKind::kEndInRecord,
           15},
          {"cut inside an area's head", kOnePoint.substr(0, 30), {1}, ErrorKind::kEndInRecord, 21},
          {"a lone type byte of an area", std::string(1, '\1'), {}, ErrorKind::kEndInRecord, 0},
      },
      LmkReadMode::kLenient);
}

TEST(LmkReader, StrictModeFollowsTheNestingAndStopsAtFormatFaults) {
  const std::string tree =
      Area(kRoot, {Area(kWestHalf, {Area({100, 50, 98, 48}, {Point2(98, 48, "w")})}),
                   Area(kEastHalf, {Area(kNorthQuarter, {kPoint})})});
  RunCases(
      {
          {"empty", "", {}, ErrorKind::kNone, 0},
          {"a lone deleted record", Rec(0, 5), {0}, ErrorKind::kNone, 0},
          {"a tree", tree, {1, 1, 1, 2, 1, 1, 2}, ErrorKind::kNone, 0},
          {"a body above 4,096 bytes",
           Rec(0, 10000, std::string(9995, 'x')) + kPoint,
           {0, 2},
           ErrorKind::kNone,
           0},
          {"cut inside a head at the end",
           kOnePoint + std::string("\2\0", 2),
           {1, 1, 1, 2},
           ErrorKind::kEndInSize,
           78},
          {"unknown type", test::OnePointFile({Rec(7, 5)}), {1, 1, 1}, ErrorKind::kUnknownType, 63},
          {"area below 21 bytes", WithSize(Area(kRoot, {}), 20), {}, ErrorKind::kSizeTooSmall, 0},
          {"deleted record below 5 bytes",
           Rec(0, 4) + std::string(10, '\0'),
           {},
           ErrorKind::kSizeTooSmall,
           0},
          {"point record below 14 bytes",
           test::OnePointFile({WithSize(kPoint, 13)}),
           {1, 1, 1},
           ErrorKind::kShortPoint,
           63},
          {"extended record below 16 bytes",
           test::OnePointFile({WithSize(Point3(100, 50, "A", "", ""), 15)}),
           {1, 1, 1},
           ErrorKind::kShortExtended,
           63},
          {"root beyond the file", WithSize(kOnePoint, 79), {}, ErrorKind::kBeyondParent, 0},
          {"point beyond its quarter",
           test::OnePointFile({WithSize(kPoint, 16)}),
           {1, 1, 1},
           ErrorKind::kBeyondParent,
           63},
          {"area ending in bytes too few for a head",
           test::OnePointFile({kPoint, std::string(3, '\0')}),
           {1, 1, 1, 2},
           ErrorKind::kAreaSizeMismatch,
           42},
      },
      LmkReadMode::kStrict);
}

TEST(LmkReader, GivesOffsetsDepthsBoxesAndStrings) {
  const std::string file =
      test::OnePointFile({Point3(100, 50, "A", "B", ""), Point3(101, 51, "N", "", "C")});
  MemorySource source(file);
  LmkReader reader(&source);
  LmkRecord r;
  struct Expected {
    std::int64_t offset;
    int depth, type;
    std::int32_t size;
  };
  const Expected expected[] = {
      {0, 0, 1, 99}, {21, 1, 1, 78}, {42, 2, 1, 57}, {63, 3, 3, 18}, {81, 3, 3, 18}};
  for (const Expected& e : expected) {
    ASSERT_TRUE(reader.Next(&r)) << e.offset;
    EXPECT_EQ(r.offset, e.offset);
    EXPECT_EQ(r.depth, e.depth) << e.offset;
    EXPECT_EQ(r.type, e.type) << e.offset;
    EXPECT_EQ(r.size, e.size) << e.offset;
    if (e.offset == 42) {
      EXPECT_EQ(r.box, (BoundingBox{102, 52, 100, 50}));
    }
    if (e.offset == 81) {
      EXPECT_EQ(r.x, 101);
      EXPECT_EQ(r.y, 51);
      EXPECT_EQ(r.name, "N");
      EXPECT_EQ(r.second, "");
      EXPECT_EQ(r.third, "C");
    }
  }
  EXPECT_FALSE(reader.Next(&r));
  EXPECT_FALSE(reader.error());
  EXPECT_EQ(reader.bytesRead(), static_cast<std::int64_t>(file.size()));

  // Strings end at their zero byte or at the end of the record, whichever
  // comes first; those that would begin past the end are empty.
  const std::string cut =
      std::string(1, '\3') + Le32(17) + Le32(1) + Le32(2) + "AB" + std::string(1, '\0') + "C";
  MemorySource cutSource(cut);
  LmkReader lenient(&cutSource, LmkReadMode::kLenient);
  ASSERT_TRUE(lenient.Next(&r));
  EXPECT_EQ(r.name, "AB");
  EXPECT_EQ(r.second, "C");
  EXPECT_EQ(r.third, "");

  // A reader asked for coordinates alone leaves every string empty.
  for (LmkReadMode mode : {LmkReadMode::kStrict, LmkReadMode::kLenient}) {
    Walk bare = Read(file, mode, false);
    ASSERT_EQ(bare.records.size(), 5u);
    EXPECT_EQ(bare.records[4].x, 101);
    EXPECT_EQ(bare.records[4].y, 51);
    EXPECT_EQ(bare.strings, std::string(15, '|'));
    EXPECT_EQ(Read(file, mode).strings, "|||||||||A|B||N||C|");
  }
}

TEST(LmkReader, SkipsAnAreaWithOneSeekAndReadsARecordAtItsOffset) {
  const std::string west = Area(kWestHalf, {Area({100, 50, 98, 48}, {Point2(98, 48, "w")})});
  const std::string file = Area(kRoot, {west, Area(kEastHalf, {Area(kNorthQuarter, {kPoint})})});
  test::TestSource source(file);
  LmkReader again(&source);
  LmkRecord r;
  ASSERT_TRUE(again.Next(&r));
  ASSERT_TRUE(again.Next(&r));
  ASSERT_EQ(r.offset, 21);
  int seeks = source.seeks();
  ASSERT_TRUE(again.SkipArea());
  EXPECT_EQ(source.seeks(), seeks + 1);
  ASSERT_TRUE(again.Next(&r));
  EXPECT_EQ(r.offset, static_cast<std::int64_t>(21 + west.size()));
  EXPECT_EQ(r.depth, 1);
  EXPECT_EQ(r.box, (BoundingBox{kEastHalf.east, kEastHalf.north, kEastHalf.west, kEastHalf.south}));
  // Two heads and this one were read; the western half's contents were not.
  EXPECT_EQ(again.bytesRead(), 3 * 21);
  EXPECT_EQ(source.delivered(), again.bytesRead());
  // Skipping needs an area just read.
  ASSERT_TRUE(again.Next(&r));
  ASSERT_TRUE(again.Next(&r));
  ASSERT_TRUE(r.IsPoint());
  EXPECT_FALSE(again.SkipArea());
  EXPECT_EQ(again.error().kind, ErrorKind::kInvalidArgument);

  MemorySource memory(file);
  LmkReader direct(&memory);
  const std::int64_t last = static_cast<std::int64_t>(file.size() - kPoint.size());
  ASSERT_TRUE(direct.ReadAt(last, &r));
  EXPECT_EQ(r.type, 2);
  EXPECT_EQ(r.depth, 0);
  EXPECT_EQ(r.name, "A");
  EXPECT_FALSE(direct.Next(&r));
  EXPECT_FALSE(direct.error());
  EXPECT_FALSE(direct.ReadAt(static_cast<std::int64_t>(file.size()), &r));
  EXPECT_TRUE(direct.error());
}

// A failing source is a read error in both modes, never the end of the data.
TEST(LmkReader, ReadErrorsAreToldApartFromTheEnd) {
  for (LmkReadMode mode : {LmkReadMode::kStrict, LmkReadMode::kLenient}) {
    // In the root's head, in a size field, in a point's body, at a type byte.
    // With or without the strings.
    for (std::int64_t failAt : {10, 64, 70, 63}) {
      for (bool strings : {true, false}) {
        test::TestSource source(kOnePoint, failAt);
        LmkReader reader(&source, mode);
        reader.ReadStrings(strings);
        LmkRecord r;
        while (reader.Next(&r)) {
        }
        EXPECT_EQ(reader.error().kind, ErrorKind::kRead)
            << "fail at " << failAt << (mode == LmkReadMode::kStrict ? " strict" : " lenient")
            << (strings ? "" : " without strings");
      }
    }
  }
}

}  // namespace
}  // namespace lmk
