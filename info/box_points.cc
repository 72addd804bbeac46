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
  if (!source->Seek(0)) return Error{ErrorKind::kSeek, 0, "the file could not be read from its start"};
  if (lmq) {
    LmqReader reader(source);
    LmqRecord r;
    while (reader.Next(&r)) {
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
  // The edges in 32 bits. An east or north edge beyond the largest value
  // loses only a point on that very value, which no area can hold (its box
  // excludes its east and north edges).
  BoundingBox query{Clamp32(box.east), Clamp32(box.north), Clamp32(box.west), Clamp32(box.south)};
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
  while (points.Next(&r)) give(r);
  const Error strict = points.error();
  if (!WorthReadingLeniently(strict)) return strict;
  // Where the nesting breaks (a file cut short makes its root reach past the
  // end), the records are read once more as LmkText reads them, every one,
  // as the summary does: the points after those given above still come.
  if (!source->Seek(0)) return strict;
  LmkReader lenient(source, LmkReadMode::kLenient);
  while (lenient.Next(&r)) {
    if (r.IsPoint() && r.offset > lastGiven && query.Contains(r.x, r.y)) give(r);
  }
  return FurtherFault(strict, lenient.error());
}

}  // namespace lmk
