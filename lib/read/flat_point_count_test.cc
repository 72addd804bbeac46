#include "lib/read/flat_point_count.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lmk/overlay.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/test_source.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::Le32;
using test::OnePointFile;
using test::Point2;
using test::Point3;

std::string Rec(int type, std::int32_t size, const std::string& body = "") {
  std::string r(1, static_cast<char>(type));
  r.append(Le32(size));
  r.append(body);
  return r;
}

// What the count must be: the flat reading's number of points when it ends
// cleanly, nothing when it ends at a fault.
std::optional<std::int64_t> FlatReading(const std::string& bytes) {
  MemorySource source(bytes);
  OverlayPoints points = OpenOverlay(source, OverlayKind::kLmk);
  std::int64_t n = 0;
  for (;;) {
    Result<bool> next = points.Next();
    if (!next.ok()) return std::nullopt;
    if (!*next) return n;
    ++n;
  }
}

TEST(CountFlatPoints, AgreesWithTheFlatReadingOnSoundAndDamagedFiles) {
  const std::string tree = OnePointFile({Point2(100, 50, "A"), Point3(101, 51, "b", "c", "d")});
  const std::string area = tree.substr(0, 21);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"a tree", tree},
      {"an area's head alone", area},
      {"points without areas, one with no strings", Point2(1, 2, "x") + Rec(2, 14, std::string(9, '\0'))},
      {"a point too short for its coordinates leaves the flat reading whole", Rec(2, 14, "1234") },
      {"deleted records, one with a size below a head's", Rec(0, 9, "abcd") + Rec(0, -7) + Rec(0, 2) + Point2(3, 4, "p")},
      {"a body of 4096 bytes", Rec(2, 4101, std::string(4096, 'n'))},
      {"a body above 4096 bytes", Rec(2, 4102, std::string(4097, 'n'))},
      {"a short point", Point2(1, 2, "a") + Rec(2, 13, std::string(8, '\0'))},
      {"a short extended point", Rec(3, 15, std::string(10, '\0'))},
      {"an unknown type", Point2(1, 2, "a") + Rec(4, 6, "z")},
      {"an unknown type with no body", Rec(9, 5)},
      {"the end inside a size field", Point2(1, 2, "a").append("\x02\x10", 2)},
      {"the end inside a body", tree.substr(0, tree.size() - 1)},
      {"the end inside an area's head", Point2(1, 2, "a") + area.substr(0, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource source(c.bytes);
    EXPECT_EQ(CountFlatPoints(&source), FlatReading(c.bytes));
  }
  // The cases above keep both outcomes in view.
  EXPECT_EQ(FlatReading(tree), 2);
  EXPECT_EQ(FlatReading(cases.back().bytes), std::nullopt);
}

TEST(CountFlatPoints, RecordsAcrossTheEdgesOfItsBlocks) {
  // Records of every length from 16 to 300 bytes, then a few large ones,
  // over several megabytes: every kind of record meets a block's edge at
  // every place within it somewhere.
  std::string bytes;
  std::int64_t points = 0;
  for (int i = 0; bytes.size() < (5u << 20); ++i) {
    const int kind = i % 5;
    if (kind == 0) {
      bytes += Rec(1, 21, std::string(16, '\x07'));
    } else if (kind == 1) {
      bytes += Rec(0, 5 + i % 40, std::string(static_cast<std::size_t>(i % 40), 'd'));
    } else {
      const std::size_t body = 11 + static_cast<std::size_t>(i * 7 % 292) + (i % 997 == 0 ? 3000 : 0);
      bytes += Rec(kind == 2 ? 2 : 3, static_cast<std::int32_t>(5 + body), std::string(body, 's'));
      ++points;
    }
  }
  test::TestSource source(bytes);
  EXPECT_EQ(CountFlatPoints(&source), points);
  EXPECT_EQ(FlatReading(bytes), points);
  // Large blocks: a few reads for the whole file.
  EXPECT_LE(source.reads().size(), 8u);

  // The same damage at the end of a large file.
  test::TestSource cut(bytes.substr(0, bytes.size() - 1));
  EXPECT_EQ(CountFlatPoints(&cut), std::nullopt);
}

TEST(CountFlatPoints, GivesNothingWhereTheSourceFailsOrHasNoLength) {
  const std::string tree = OnePointFile({Point2(100, 50, "A")});
  test::TestSource failing(tree, 30);
  EXPECT_EQ(CountFlatPoints(&failing), std::nullopt);
  test::TestSource stream(tree, -1, test::TestSource::Kind::kStream);
  EXPECT_EQ(CountFlatPoints(&stream), std::nullopt);
}

}  // namespace
}  // namespace lmk
