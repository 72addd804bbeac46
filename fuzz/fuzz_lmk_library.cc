// The library's LMK reading on arbitrary bytes: both reader modes (with and
// without the points' strings, from memory and as a stream), the flat point
// walk, the box query, the point bounds and the structure check. The check agrees with the tests' own checker (what it
// finds at fault, that checker rejects; what that checker accepts, it
// passes), and on files whose points lie inside their boxes the query gives
// exactly the points a full walk filters by the box, and the bounds through
// the tree are those of the walk's points.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lmk/box_query.h"
#include "lmk/lmk_reader.h"
#include "lmk/overlay.h"
#include "lmk/point_bounds.h"
#include "lmk/structure_check.h"
#include "tests/support/test_source.h"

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
// it read: the same whether the reader looks for the strings or not, and
// (lenient mode) whether the bytes come as a stream.
std::string WalkWithoutStrings(const std::string& bytes, lmk::LmkReadMode mode, bool strings, bool stream = false) {
  lmk::test::TestSource source(bytes, -1,
                               stream ? lmk::test::TestSource::Kind::kStream : lmk::test::TestSource::Kind::kFile);
  lmk::LmkReader reader(&source, mode);
  reader.ReadStrings(strings);
  lmk::LmkRecord r;
  std::string walk;
  for (;;) {
    lmk::Result<bool> next = reader.Next(&r);
    if (!next.ok() || !*next) break;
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

  // Lenient mode reads every byte once, whatever the file holds; the flat
  // walk gives its points.
  {
    lmk::MemorySource source(bytes);
    lmk::LmkReader reader(&source, lmk::LmkReadMode::kLenient);
    lmk::LmkRecord r;
    std::int64_t last = -1;
    std::vector<Point> lenientPoints;
    for (;;) {
      lmk::Result<bool> next = reader.Next(&r);
      if (!next.ok() || !*next) break;
      FUZZ_CHECK(r.offset > last, "records go forward");
      last = r.offset;
      if (r.IsPoint()) lenientPoints.push_back(Of(r));
    }
    FUZZ_CHECK(reader.bytesRead() <= static_cast<std::int64_t>(size), "no byte read twice");
    lmk::MemorySource again(bytes);
    lmk::OverlayPoints flat = lmk::OpenOverlay(again, lmk::OverlayKind::kLmk);
    std::vector<Point> walked;
    for (const lmk::OverlayPoint& p : flat) {
      walked.push_back({p.offset, p.x, p.y, std::string(p.name), std::string(p.second), std::string(p.third)});
    }
    FUZZ_CHECK(walked == lenientPoints, "the flat walk gives the lenient reading's points");
    FUZZ_CHECK(flat.error().kind == reader.error().kind && flat.error().offset == reader.error().offset,
               "the flat walk ends at the lenient reading's fault");
  }

  for (lmk::LmkReadMode mode : {lmk::LmkReadMode::kLenient, lmk::LmkReadMode::kStrict}) {
    FUZZ_CHECK(WalkWithoutStrings(bytes, mode, true) == WalkWithoutStrings(bytes, mode, false),
               "the walk without strings is the same");
  }
  FUZZ_CHECK(WalkWithoutStrings(bytes, lmk::LmkReadMode::kLenient, true) ==
                 WalkWithoutStrings(bytes, lmk::LmkReadMode::kLenient, true, true),
             "a stream reads as memory does");

  // Strict mode: every point, and each one again at its offset.
  std::vector<Point> points;
  int pointType = 2;
  bool wellFormed;
  {
    lmk::MemorySource source(bytes);
    lmk::LmkReader reader(&source);
    lmk::LmkRecord r;
    for (;;) {
      lmk::Result<bool> next = reader.Next(&r);
      if (!next.ok() || !*next) break;
      if (!r.IsPoint()) continue;
      if (points.empty()) pointType = r.type;
      points.push_back(Of(r));
    }
    wellFormed = !reader.error();
    for (const Point& p : points) {
      lmk::MemorySource again(bytes);
      lmk::LmkReader single(&again);
      FUZZ_CHECK(!single.ReadAt(p.offset, &r) && Of(r) == p, "ReadAt gives the point of the walk");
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
  lmk::MemorySource boundsSource(bytes);
  lmk::Result<std::optional<lmk::ClosedBox>> bounds = lmk::FindPointBounds(&boundsSource);

  bool inside = wellFormed;
  for (const lmk::Fault& f : report.faults) inside = inside && f.rule != lmk::kRulePointInside;
  if (!inside) return 0;
  FUZZ_CHECK(bounds.ok(), bounds.error().reason);
  std::optional<lmk::ClosedBox> walked;
  for (const Point& p : points) {
    if (!walked) walked = lmk::ClosedBox{p.x, p.y, p.x, p.y};
    walked->west = std::min(walked->west, p.x);
    walked->east = std::max(walked->east, p.x);
    walked->south = std::min(walked->south, p.y);
    walked->north = std::max(walked->north, p.y);
  }
  FUZZ_CHECK(*bounds == walked, "the bounds through the tree are those of the walk");
  // Boxes from the data: around its points, and from its last bytes.
  std::vector<lmk::ClosedBox> boxes;
  for (std::size_t i = 0; i + 1 < points.size() && boxes.size() < 4; i += 2) {
    const Point& a = points[i];
    const Point& b = points[i + 1];
    boxes.push_back(
        {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
  }
  if (size >= 16) {
    lmk::ClosedBox b;
    std::memcpy(&b, data + size - 16, 16);
    boxes.push_back(b);
  }
  for (const lmk::ClosedBox& box : boxes) {
    std::vector<Point> expected;
    for (const Point& p : points) {
      if (box.Contains(p.x, p.y)) expected.push_back(p);
    }
    lmk::MemorySource source(bytes);
    lmk::BoxQuery query(&source, box);
    std::vector<Point> found;
    lmk::LmkRecord r;
    for (;;) {
      lmk::Result<bool> next = query.Next(&r);
      if (!next.ok() || !*next) break;
      found.push_back(Of(r));
    }
    FUZZ_CHECK(!query.error(), query.error().reason);
    FUZZ_CHECK(found == expected, "query " + std::to_string(found.size()) + " points, filter " +
                                      std::to_string(expected.size()));
  }
  return 0;
}
