#include "lmk/point_bounds.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "lmk/lmk_reader.h"
#include "lmk/lmk_record.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

enum class Edge { kWest, kEast, kSouth, kNorth };
constexpr Edge kEdges[] = {Edge::kWest, Edge::kEast, Edge::kSouth, Edge::kNorth};

struct Area {
  std::int64_t offset;
  std::int32_t size;
  BoundingBox box;
};

// The furthest coordinate towards `edge` that a point inside `box` can have.
std::int64_t Reach(const BoundingBox& box, Edge edge) {
  switch (edge) {
    case Edge::kWest: return box.west;
    case Edge::kEast: return std::int64_t{box.east} - 1;
    case Edge::kSouth: return box.south;
    case Edge::kNorth: return std::int64_t{box.north} - 1;
  }
  return 0;
}

// True when `a` lies further towards `edge` than `b`.
bool Beyond(std::int64_t a, std::int64_t b, Edge edge) {
  return edge == Edge::kWest || edge == Edge::kSouth ? a < b : a > b;
}

std::int64_t Coordinate(const LmkRecord& point, Edge edge) {
  return edge == Edge::kWest || edge == Edge::kEast ? point.x : point.y;
}

using Best = std::optional<std::int64_t>;

void Take(const LmkRecord& point, Edge edge, Best* best) {
  std::int64_t c = Coordinate(point, edge);
  if (!*best || Beyond(c, **best, edge)) *best = c;
}

// The point coordinate furthest towards `edge` under `root`, into `best`.
// The reader reads every record alone (ReadAt), so each one is checked
// against its own area here.
Error Search(LmkReader* reader, const Area& root, Edge edge, Best* best) {
  std::vector<Area> stack{root};
  std::vector<Area> children;
  LmkRecord record;
  while (!stack.empty()) {
    Area area = stack.back();
    stack.pop_back();
    if (*best && !Beyond(Reach(area.box, edge), **best, edge)) continue;
    children.clear();
    const std::int64_t end = area.offset + area.size;
    for (std::int64_t at = area.offset + kLmkAreaHeadSize; at < end; at += record.size) {
      if (end - at < kLmkHeadSize) {
        return {ErrorKind::kAreaSizeMismatch, area.offset,
                "area of " + std::to_string(area.size) + " bytes ends in " + std::to_string(end - at) +
                    " bytes at offset " + std::to_string(at) + ", too few for a record head"};
      }
      if (Error e = reader->ReadAt(at, &record)) return e;
      if (at + record.size > end) {
        return {ErrorKind::kBeyondParent, at,
                "record of " + std::to_string(record.size) + " bytes reaches past the end of its area at offset " +
                    std::to_string(area.offset) + " at offset " + std::to_string(end)};
      }
      if (record.IsPoint()) {
        Take(record, edge, best);
      } else if (record.type == kLmkArea) {
        children.push_back({at, record.size, record.box});
      }
    }
    // The most promising area is searched first: it comes off the stack last pushed.
    std::sort(children.begin(), children.end(), [edge](const Area& a, const Area& b) {
      return Beyond(Reach(b.box, edge), Reach(a.box, edge), edge);
    });
    stack.insert(stack.end(), children.begin(), children.end());
  }
  return Error();
}

}  // namespace

Result<std::optional<ClosedBox>> FindPointBounds(ByteSource* source) {
  const std::int64_t size = source->Size();
  if (size < 0) return Error{ErrorKind::kSeek, 0, "the length of the data cannot be told"};
  LmkReader reader(source);
  reader.ReadStrings(false);  // coordinates are all it needs
  Best best[4];
  LmkRecord record;
  // The top-level records one by one: an overlay as LmkBuild writes it has
  // one, its root area.
  for (std::int64_t at = 0; at < size; at += record.size) {
    if (Error e = reader.ReadAt(at, &record)) return e;
    if (record.IsPoint()) {
      for (int i = 0; i < 4; ++i) Take(record, kEdges[i], &best[i]);
    } else if (record.type == kLmkArea) {
      for (int i = 0; i < 4; ++i) {
        if (Error e = Search(&reader, {at, record.size, record.box}, kEdges[i], &best[i])) return e;
      }
    }
  }
  std::optional<ClosedBox> bounds;
  if (best[0]) {
    bounds = ClosedBox{static_cast<std::int32_t>(*best[0]), static_cast<std::int32_t>(*best[2]),
                       static_cast<std::int32_t>(*best[1]), static_cast<std::int32_t>(*best[3])};
  }
  return bounds;
}

LMK_END_NAMESPACE
