#include "lib/check/check_on_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lib/io/byte_order.h"
#include "lmk/lmk_record.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_source.h"

namespace lmk {
namespace {

std::string Line(const Fault& f) { return std::to_string(f.rule) + " " + std::to_string(f.offset) + " " + f.text; }

// Where two reports first differ, empty when they are the same: reports of
// thousands of faults are compared without printing them whole.
std::string Difference(const CheckReport& got, const CheckReport& want) {
  const std::size_t n = std::min(got.faults.size(), want.faults.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (Line(got.faults[i]) != Line(want.faults[i])) {
      return "fault " + std::to_string(i) + ": " + Line(got.faults[i]) + " instead of " + Line(want.faults[i]);
    }
  }
  if (got.faults.size() != want.faults.size()) {
    return std::to_string(got.faults.size()) + " faults instead of " + std::to_string(want.faults.size());
  }
  auto error = [](const Error& e) { return e ? std::to_string(e.offset) + " " + e.reason : std::string("none"); };
  if (error(got.error) != error(want.error)) return "error " + error(got.error) + " instead of " + error(want.error);
  return "";
}

// The offsets of the point records of a well-formed file, in file order.
std::vector<std::size_t> PointOffsets(const std::string& file) {
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at + 5 <= file.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(file.data() + at);
    if (p[0] == kLmkArea) {
      at += kLmkAreaHeadSize;
      continue;
    }
    if (p[0] == kLmkPoint || p[0] == kLmkExtendedPoint) offsets.push_back(at);
    at += static_cast<std::size_t>(ReadLe32(p + 1));
  }
  return offsets;
}

void SetLe32(std::string* file, std::size_t at, std::int32_t v) {
  unsigned char b[4];
  WriteLe32(b, v);
  std::memcpy(file->data() + at, b, 4);
}

// An overlay of several megabytes, large enough to be checked in batches
// on several threads, with shape faults all through it: points moved out
// of their leaves and out of order, and some of another type.
std::string ManyFaults(std::vector<std::size_t>* points) {
  std::string file = test::ReferenceOverlay(test::UniformWorldPoints(260000, 7));
  *points = PointOffsets(file);
  for (std::size_t i = 0; i < points->size(); i += 41) {
    SetLe32(&file, (*points)[i] + 5, static_cast<std::int32_t>((i * 7919) % 36000000) - 18000000);
  }
  for (std::size_t i = 5; i < points->size(); i += 1013) {
    SetLe32(&file, (*points)[i] + 9, 9000000 + static_cast<std::int32_t>(i % 3));
  }
  return file;
}

TEST(CheckOnPool, GivesTheFaultsOfOneThreadWhateverTheThreads) {
  std::vector<std::size_t> points;
  const std::string sound = test::ReferenceOverlay(test::UniformWorldPoints(260000, 7));
  const std::string faulty = ManyFaults(&points);
  ASSERT_GT(faulty.size(), std::size_t{8} << 20);

  // A format fault late in the file ends the check after the shape faults
  // before it: an unknown type in the last tenth.
  std::string lateFormat = faulty;
  lateFormat[points[points.size() * 9 / 10]] = '\x07';

  struct Case {
    const char* what;
    const std::string* file;
    std::size_t maxFaults;
    std::int64_t failAt;
  };
  const std::vector<Case> cases = {
      {"a sound file", &sound, 100, -1},
      {"every fault", &faulty, 1000000, -1},
      {"the limit early", &faulty, 3, -1},
      {"the limit in the middle", &faulty, 4000, -1},
      {"a format fault late", &lateFormat, 1000000, -1},
      {"the limit before a late format fault", &lateFormat, 50, -1},
      {"a read that fails half way", &faulty, 1000000, static_cast<std::int64_t>(faulty.size() / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestSource alone(*c.file, c.failAt);
    const CheckReport expected = CheckOverlay(&alone, CheckLevel::kShape, c.maxFaults);
    for (int threads : {1, 2, 5}) {
      SCOPED_TRACE(threads);
      WorkerPool pool(threads);
      test::TestSource source(*c.file, c.failAt);
      EXPECT_EQ(Difference(CheckOverlay(&source, CheckLevel::kShape, c.maxFaults, pool), expected), "");
    }
  }

  // The cases hold what they say.
  test::TestSource all(faulty);
  CheckReport every = CheckOverlay(&all, CheckLevel::kShape, 1000000);
  EXPECT_GT(every.faults.size(), 10000u);
  EXPECT_FALSE(every.error);
  test::TestSource late(lateFormat);
  CheckReport format = CheckOverlay(&late, CheckLevel::kShape, 1000000);
  ASSERT_FALSE(format.faults.empty());
  EXPECT_EQ(format.faults.back().rule, kRuleKnownType);
  EXPECT_GT(format.faults.size(), 5000u);
  test::TestSource failing(faulty, static_cast<std::int64_t>(faulty.size() / 2));
  EXPECT_TRUE(CheckOverlay(&failing, CheckLevel::kShape, 1000000).error);
  test::TestSource clean(sound);
  EXPECT_TRUE(CheckOverlay(&clean, CheckLevel::kShape, 100).ok());
}

}  // namespace
}  // namespace lmk
