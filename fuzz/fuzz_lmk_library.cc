// The library's LMK reading on arbitrary bytes: both reader modes (with and
// without the points' strings), the box query, the point bounds and the
// structure check. The check agrees with the tests' own checker (what it
// finds at fault, that checker rejects; what that checker accepts, it
// passes), and on files whose points lie inside their boxes the query gives
// exactly the points a full walk filters by the box, and the bounds through
// the tree are those of the walk's points.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lmk/box_query.h"
#include "lmk/lmk_reader.h"
#include "lmk/point_bounds.h"
#include "lmk/structure_check.h"

namespace {

struct Point {
  std::int64_t offset;
  std::int32_t x, y;
  std::string name, second, third;
  bool operator==(const Point&) const = default;
};

Point Of(const lmk::LmkRecord& r) {
  return {r.offset, r.x, r.y, std::string(r.name), std::string(r.second), std::string(r.third)};
}

// A walk's records as text, strings left out, with its fault and the bytes
// it read: the same whether the reader looks for the strings or not.
std::string WalkWithoutStrings(const std::string& bytes, lmk::LmkReadMode mode, bool strings) {
  lmk::MemorySource source(bytes);
  lmk::LmkReader reader(&source, mode);
  reader.ReadStrings(strings);
  lmk::LmkRecord r;
  std::string walk;
  while (reader.Next(&r)) {
    if (!strings) FUZZ_CHECK(r.name.empty() && r.second.empty() && r.third.empty(), "no strings");
    walk += std::to_string(r.offset) + " " + std::to_string(r.depth) + " " + std::to_string(r.type) + " " +
            std::to_string(r.size) + " " + std::to_string(r.box.east) + " " + std::to_string(r.box.north) + " " +
            std::to_string(r.box.west) + " " + std::to_string(r.box.south) + " " + std::to_string(r.x) + " " +
            std::to_string(r.y) + "\n";
  }
  return walk + std::to_string(static_cast<int>(reader.error().kind)) + " " + std::to_string(reader.error().offset) +
         " " + std::to_string(reader.bytesRead());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // Lenient mode reads every byte once, whatever the file holds.
  {
    lmk::MemorySource source(bytes);
    lmk::LmkReader reader(&source, lmk::LmkReadMode::kLenient);
    lmk::LmkRecord r;
    std::int64_t last = -1;
    while (reader.Next(&r)) {
      FUZZ_CHECK(r.offset > last, "records go forward");
      last = r.offset;
    }
    FUZZ_CHECK(reader.bytesRead() <= static_cast<std::int64_t>(size), "no byte read twice");
  }

  for (lmk::LmkReadMode mode : {lmk::LmkReadMode::kLenient, lmk::LmkReadMode::kStrict}) {
    FUZZ_CHECK(WalkWithoutStrings(bytes, mode, true) == WalkWithoutStrings(bytes, mode, false),
               "the walk without strings is the same");
  }

  // Strict mode: every point, and each one again at its offset.
  std::vector<Point> points;
  int pointType = 2;
  bool wellFormed;
  {
    lmk::MemorySource source(bytes);
    lmk::LmkReader reader(&source);
    lmk::LmkRecord r;
    while (reader.Next(&r)) {
      if (!r.IsPoint()) continue;
      if (points.empty()) pointType = r.type;
      points.push_back(Of(r));
    }
    wellFormed = !reader.error();
    for (const Point& p : points) {
      lmk::MemorySource again(bytes);
      lmk::LmkReader single(&again);
      FUZZ_CHECK(single.ReadAt(p.offset, &r) && Of(r) == p, "ReadAt gives the point of the walk");
    }
  }

  lmk::MemorySource checked(bytes);
  lmk::CheckReport report = lmk::CheckOverlay(&checked, lmk::CheckLevel::kShape, 1000);
  FUZZ_CHECK(!report.error, report.error.reason);
  lmk::MemorySource formatOnly(bytes);
  FUZZ_CHECK(lmk::CheckOverlay(&formatOnly, lmk::CheckLevel::kFormat).ok() == wellFormed,
             "format level = strict reading");
  lmk::test::LmkCheckResult independent = lmk::test::CheckLmkFile(bytes, pointType);
  if (!report.ok()) {
    FUZZ_CHECK(!independent.ok, "rule " + std::to_string(report.faults[0].rule) + " at " +
                                    std::to_string(report.faults[0].offset) + ": " +
                                    report.faults[0].text);
  }
  if (independent.ok) FUZZ_CHECK(report.ok(), "the tests' checker accepts the file");

  // The bounds on any bytes: an error or bounds, never a crash.
  lmk::PointBounds bounds;
  lmk::MemorySource boundsSource(bytes);
  lmk::Error boundsError = lmk::FindPointBounds(&boundsSource, &bounds);

  bool inside = wellFormed;
  for (const lmk::Fault& f : report.faults) inside = inside && f.rule != lmk::kRulePointInside;
  if (!inside) return 0;
  FUZZ_CHECK(!boundsError, boundsError.reason);
  lmk::PointBounds walked;
  for (const Point& p : points) {
    walked.west = walked.empty ? p.x : std::min(walked.west, p.x);
    walked.east = walked.empty ? p.x : std::max(walked.east, p.x);
    walked.south = walked.empty ? p.y : std::min(walked.south, p.y);
    walked.north = walked.empty ? p.y : std::max(walked.north, p.y);
    walked.empty = false;
  }
  FUZZ_CHECK(bounds == walked, "the bounds through the tree are those of the walk");
  // Boxes from the data: around its points, and from its last bytes.
  std::vector<lmk::BoundingBox> boxes;
  for (std::size_t i = 0; i + 1 < points.size() && boxes.size() < 4; i += 2) {
    const Point& a = points[i];
    const Point& b = points[i + 1];
    boxes.push_back(
        {std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y)});
  }
  if (size >= 16) {
    lmk::BoundingBox b;
    std::memcpy(&b, data + size - 16, 16);
    boxes.push_back(b);
  }
  for (const lmk::BoundingBox& box : boxes) {
    std::vector<Point> expected;
    for (const Point& p : points) {
      if (p.x >= box.west && p.x < box.east && p.y >= box.south && p.y < box.north)
        expected.push_back(p);
    }
    lmk::MemorySource source(bytes);
    lmk::BoxQuery query(&source, box);
    std::vector<Point> found;
    lmk::LmkRecord r;
    while (query.Next(&r)) found.push_back(Of(r));
    FUZZ_CHECK(!query.error(), query.error().reason);
    FUZZ_CHECK(found == expected, "query " + std::to_string(found.size()) + " points, filter " +
                                      std::to_string(expected.size()));
  }
  return 0;
}
