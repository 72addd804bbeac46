#include "lmk/lmk_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "lib/io/byte_source_window.h"
#include "lmk/byte_source.h"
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

Walk Read(ByteSource* source, LmkReadMode mode, bool strings = true) {
  LmkReader reader(source, mode);
  reader.ReadStrings(strings);
  Walk walk;
  LmkRecord r;
  for (;;) {
    Result<bool> next = reader.Next(&r);
    if (!next.ok()) {
      walk.error = next.error();
      // The fault stays: nothing more is read.
      EXPECT_EQ(reader.Next(&r).error().kind, walk.error.kind);
      EXPECT_EQ(reader.error().offset, walk.error.offset);
      break;
    }
    if (!*next) break;
    for (std::string_view text : {r.name, r.second, r.third}) walk.strings += std::string(text) + "|";
    r.name = r.second = r.third = {};
    walk.records.push_back(r);
  }
  EXPECT_EQ(reader.error().kind, walk.error.kind);
  walk.bytesRead = reader.bytesRead();
  return walk;
}

Walk Read(const std::string& bytes, LmkReadMode mode, bool strings = true) {
  MemorySource source(bytes);
  return Read(&source, mode, strings);
}

bool SameRecords(const Walk& a, const Walk& b) {
  if (a.records.size() != b.records.size()) return false;
  for (std::size_t i = 0; i < a.records.size(); ++i) {
    const LmkRecord &p = a.records[i], &q = b.records[i];
    if (!(p.offset == q.offset && p.depth == q.depth && p.type == q.type && p.size == q.size &&
          p.box == q.box && p.x == q.x && p.y == q.y)) {
      return false;
    }
  }
  return a.strings == b.strings && a.error.kind == b.error.kind && a.error.offset == b.error.offset &&
         a.error.reason == b.error.reason;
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
    if (mode == LmkReadMode::kLenient) {
      // The lenient reading needs no length: a stream reads alike.
      test::TestSource stream(c.bytes, -1, test::TestSource::Kind::kStream);
      EXPECT_TRUE(SameRecords(walk, Read(&stream, mode))) << c.what;
    }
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
    Result<bool> next = reader.Next(&r);
    ASSERT_TRUE(next.ok() && *next) << e.offset;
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
  Result<bool> end = reader.Next(&r);
  EXPECT_TRUE(end.ok() && !*end);
  EXPECT_FALSE(reader.error());
  EXPECT_EQ(reader.bytesRead(), static_cast<std::int64_t>(file.size()));

  // Strings end at their zero byte or at the end of the record, whichever
  // comes first; those that would begin past the end are empty.
  const std::string cut =
      std::string(1, '\3') + Le32(17) + Le32(1) + Le32(2) + "AB" + std::string(1, '\0') + "C";
  MemorySource cutSource(cut);
  LmkReader lenient(&cutSource, LmkReadMode::kLenient);
  ASSERT_TRUE(lenient.Next(&r).ok());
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

// Passing over an area reads nothing: not when the area lies in the
// buffer, and beyond it the next read begins where the next record does.
// bytesRead() counts the records read, not what was passed over.
TEST(LmkReader, SkipsAnAreaWithoutAReadAndReadsARecordAtItsOffset) {
  const std::string west = Area(kWestHalf, {Area({100, 50, 98, 48}, {Point2(98, 48, "w")})});
  const std::string leaf = Area(kNorthQuarter, {kPoint, Point2(101, 51, "B"), Point2(101, 51, "C")});
  const std::string file = Area(kRoot, {west, Area(kEastHalf, {leaf})});
  const std::int64_t east = static_cast<std::int64_t>(21 + west.size());
  // A western half far larger than the buffer's first reads: the skip
  // leaves the buffer, and the next read begins at the eastern half.
  const std::string bigWest =
      Area(kWestHalf, {Area({100, 50, 98, 48}, test::Repeat(Point2(98, 48, std::string(200, 'w')), 200))});
  const std::string big = Area(kRoot, {bigWest, Area(kEastHalf, {leaf})});
  const std::int64_t bigEast = static_cast<std::int64_t>(21 + bigWest.size());
  struct Case {
    const std::string* file;
    std::int64_t east;
    std::size_t reads;  // of the source
  } cases[] = {{&file, east, 1}, {&big, bigEast, 2}};
  for (const Case& c : cases) {
    test::TestSource source(*c.file);
    LmkReader reader(&source);
    LmkRecord r;
    ASSERT_TRUE(reader.Next(&r).ok());
    ASSERT_TRUE(reader.Next(&r).ok());
    ASSERT_EQ(r.offset, 21);
    ASSERT_FALSE(reader.SkipArea());
    std::vector<std::string> names;
    for (;;) {
      Result<bool> next = reader.Next(&r);
      ASSERT_TRUE(next.ok()) << next.error().reason;
      if (!*next) break;
      if (r.offset == c.east) {
        EXPECT_EQ(r.depth, 1);
        EXPECT_EQ(r.box, (BoundingBox{kEastHalf.east, kEastHalf.north, kEastHalf.west, kEastHalf.south}));
      }
      if (r.IsPoint()) names.emplace_back(r.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    // Two heads, then the eastern half; the western half's contents not.
    EXPECT_EQ(reader.bytesRead(), 42 + static_cast<std::int64_t>(c.file->size()) - c.east);
    EXPECT_EQ(source.reads().size(), c.reads);
    EXPECT_EQ(source.reads().back().offset, c.file == &big ? static_cast<std::uint64_t>(bigEast) : 0u);
  }

  // Skipping needs an area just read.
  MemorySource memory(file);
  LmkReader walk(&memory);
  LmkRecord r;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(*walk.Next(&r));
  ASSERT_TRUE(r.IsPoint());
  EXPECT_EQ(walk.SkipArea().kind, ErrorKind::kInvalidArgument);
  EXPECT_EQ(walk.error().kind, ErrorKind::kInvalidArgument);

  LmkReader direct(&memory);
  const std::int64_t last = static_cast<std::int64_t>(file.size() - kPoint.size());
  ASSERT_FALSE(direct.ReadAt(last, &r));
  EXPECT_EQ(r.type, 2);
  EXPECT_EQ(r.depth, 0);
  EXPECT_EQ(r.name, "C");
  Result<bool> after = direct.Next(&r);
  EXPECT_TRUE(after.ok() && !*after);
  EXPECT_EQ(direct.ReadAt(static_cast<std::int64_t>(file.size()), &r).kind, ErrorKind::kEndInRecord);
}

// A failing source is an error in both modes, never the end of the data; on
// a stream, going back is one.
TEST(LmkReader, ReadErrorsAreToldApartFromTheEnd) {
  for (LmkReadMode mode : {LmkReadMode::kStrict, LmkReadMode::kLenient}) {
    // In the root's head, in a size field, in a point's body, at a type byte.
    // With or without the strings.
    for (std::int64_t failAt : {10, 64, 70, 63}) {
      for (bool strings : {true, false}) {
        test::TestSource source(kOnePoint, failAt);
        Walk walk = Read(&source, mode, strings);
        EXPECT_EQ(walk.error.kind, ErrorKind::kRead)
            << "fail at " << failAt << (mode == LmkReadMode::kStrict ? " strict" : " lenient")
            << (strings ? "" : " without strings");
        // The source's words come along.
        EXPECT_NE(walk.error.reason.find("the test source fails here"), std::string::npos) << walk.error.reason;
      }
    }
  }
  // Back to bytes the buffer no longer holds.
  test::TestSource stream(test::ReferenceOverlay(test::UniformWorldPoints(5000, 3)), -1,
                          test::TestSource::Kind::kStream);
  Walk walk = Read(&stream, LmkReadMode::kLenient);
  ASSERT_FALSE(walk.error);
  LmkReader reader(&stream);
  LmkRecord r;
  EXPECT_EQ(reader.ReadAt(0, &r).kind, ErrorKind::kSeek);
}

// A stream's length is known at its end only: a strict walk gives the
// records of the same bytes in a file, and a file cut short the file's
// fault, once the end is reached.
TEST(LmkReader, StrictModeReadsAStreamToItsEnd) {
  const std::string tree = Area(kRoot, {Area(kWestHalf, {Area({100, 50, 98, 48}, {Point2(98, 48, "w")})}),
                                        Area(kEastHalf, {Area(kNorthQuarter, {kPoint})})});
  struct StreamCase {
    const char* what;
    std::string bytes;
    ErrorKind kind;
    std::int64_t offset;
    std::size_t records;  // read before the end or the fault
  };
  const StreamCase cases[] = {
      {"whole", tree, ErrorKind::kNone, 0, 7},
      {"two roots", kOnePoint + kOnePoint, ErrorKind::kNone, 0, 8},
      {"empty", "", ErrorKind::kNone, 0, 0},
      {"cut in a point", tree.substr(0, tree.size() - 3), ErrorKind::kBeyondParent, 0, 6},
      {"cut in an area's head", tree.substr(0, 30), ErrorKind::kBeyondParent, 0, 1},
      {"cut in the root's head", tree.substr(0, 12), ErrorKind::kBeyondParent, 0, 0},
      {"cut in a top-level head", kOnePoint + "\2\1", ErrorKind::kEndInSize, 78, 4},
      {"a top-level point cut", kPoint + kPoint.substr(0, 9), ErrorKind::kBeyondParent, 15, 1},
      {"a deleted record past the end", kPoint + Rec(0, 40, "xy"), ErrorKind::kBeyondParent, 15, 2},
  };
  for (const StreamCase& c : cases) {
    test::TestSource stream(c.bytes, -1, test::TestSource::Kind::kStream);
    Walk walk = Read(&stream, LmkReadMode::kStrict, true);
    EXPECT_EQ(walk.error.kind, c.kind) << c.what << ": " << walk.error.reason;
    EXPECT_EQ(walk.error.offset, c.offset) << c.what;
    EXPECT_EQ(walk.records.size(), c.records) << c.what;
    Walk file = Read(c.bytes, LmkReadMode::kStrict);
    if (c.kind == ErrorKind::kNone) {
      EXPECT_TRUE(SameRecords(walk, file)) << c.what;
    } else {
      // The file's fault, found at the head, where the file's length tells it.
      EXPECT_EQ(walk.error.kind, file.error.kind) << c.what;
      EXPECT_EQ(walk.error.offset, file.error.offset) << c.what;
      EXPECT_EQ(walk.error.reason, file.error.reason) << c.what;
    }
    EXPECT_EQ(stream.delivered(), static_cast<std::int64_t>(c.bytes.size())) << c.what;
  }
}

}  // namespace
}  // namespace lmk
