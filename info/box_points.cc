#include "info/box_points.h"

#include <algorithm>
#include <limits>

#include "info/overlay_summary.h"
#include "lmk/box_query.h"
#include "lmk/lmq_check.h"
#include "lmk/lmq_reader.h"

namespace lmk {

namespace {

std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The half-open box's points that 32-bit coordinates can have, as a closed
// box; one with west above east when there are none.
ClosedBox ClosedBoxOf(const UnitBox& box) {
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  if (box.east <= box.west || box.north <= box.south || box.east <= kLow || box.north <= kLow ||
      box.west > kHigh || box.south > kHigh) {
    return ClosedBox{1, 1, 0, 0};
  }
  return ClosedBox{Clamp32(box.west), Clamp32(box.south), Clamp32(box.east - 1), Clamp32(box.north - 1)};
}

}  // namespace

void AppendBoxPointLine(const BoxPoint& point, std::string* out) {
  if (point.record != nullptr) {
    AppendPointLine(out, *point.record);
  } else {
    AppendPointLine(out, point.lmqX, point.lmqY, point.lmqUnit, point.name);
  }
}

Error VisitPointsInBox(ByteSource* source, bool lmq, const UnitBox& box,
                       const std::function<void(const BoxPoint&)>& visit) {
  if (lmq) {
    LmqReader reader(source);
    LmqRecord r;
    for (;;) {
      Result<bool> next = reader.Next(&r);
      if (!next.ok() || !*next) break;  // LmqEndFault tells why
      if (r.type != kLmqPoint4 && r.type != kLmqPoint5) continue;
      LmqPoint p = DecodeLmqPoint(r);
      std::int64_t scale = r.type == kLmqPoint4 ? 10 : 1;
      BoxPoint point;
      point.x = p.x * scale;
      point.y = p.y * scale;
      if (point.x < box.west || point.x >= box.east || point.y < box.south || point.y >= box.north) continue;
      point.name = std::string_view(p.name, p.nameLength);
      point.lmqUnit = r.type == kLmqPoint4 ? CoordinateUnit::kUnit1e4 : CoordinateUnit::kUnit1e5;
      point.lmqX = p.x;
      point.lmqY = p.y;
      visit(point);
    }
    return LmqEndFault(reader, source->Size());
  }
  // The edges in 32 bits, all four inside.
  const ClosedBox query = ClosedBoxOf(box);
  std::int64_t lastGiven = -1;  // offset of the last point given
  auto give = [&](const LmkRecord& r) {
    BoxPoint point;
    point.x = r.x;
    point.y = r.y;
    point.name = r.name;
    point.second = r.second;
    point.third = r.third;
    point.record = &r;
    visit(point);
    lastGiven = r.offset;
  };
  BoxQuery points(source, query);
  LmkRecord r;
  for (;;) {
    Result<bool> next = points.Next(&r);
    if (!next.ok() || !*next) break;  // the fault is the query's error
    give(r);
  }
  const Error strict = points.error();
  if (!WorthReadingLeniently(strict)) return strict;
  // Where the nesting breaks (a file cut short makes its root reach past the
  // end), the records are read once more as LmkText reads them, every one,
  // as the summary does: the points after those given above still come.
  LmkReader lenient(source, LmkReadMode::kLenient);
  for (;;) {
    Result<bool> next = lenient.Next(&r);
    if (!next.ok() || !*next) break;
    if (r.IsPoint() && r.offset > lastGiven && query.Contains(r.x, r.y)) give(r);
  }
  return FurtherFault(strict, lenient.error());
}

}  // namespace lmk
