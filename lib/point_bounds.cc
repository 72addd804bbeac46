/*
 * Finds the extent of the points in an area tree by four searches, one for each edge. A search
 * walks the areas depth first from an explicit stack, keeps the furthest coordinate met so far,
 * and passes over areas whose box cannot reach beyond it. The searches share the reader but no
 * result, so each one starts again at the root.
 */
#include "gdal/tree_bounds.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "lmk/lmk_record.h"

namespace lmk::ogr {

namespace {

enum class Edge { kWest, kEast, kSouth, kNorth };

struct Area {
  std::int64_t offset;
  std::int32_t size;
  BoundingBox box;
};

// The furthest coordinate towards `edge` that a point inside `box` can have.
std::int64_t Reach(const BoundingBox& box, Edge edge) {
  switch (edge) {
    case Edge::kWest: return box.west;
    // East and north edges are taken as exclusive, so east 100 reaches 99; widening first keeps
    // the smallest int32 from overflowing.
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

// The point coordinate furthest towards `edge`, or none without points.
bool Search(LmkReader* reader, const Area& root, Edge edge, std::optional<std::int64_t>* best) {
  std::vector<Area> stack{root};
  std::vector<Area> children;
  LmkRecord record;
  while (!stack.empty()) {
    Area area = stack.back();
    stack.pop_back();
    // An equal reach cannot improve the best, so it is skipped too; without a best nothing is.
    if (*best && !Beyond(Reach(area.box, edge), **best, edge)) continue;
    children.clear();
    std::int64_t end = area.offset + area.size;
    for (std::int64_t at = area.offset + kLmkAreaHeadSize; at < end; at += record.size) {
      // A size below a head's could stall or reverse the loop, and one past the end would leave
      // the area.
      if (!reader->ReadAt(at, &record) || record.size < kLmkHeadSize || at + record.size > end) return false;
      if (record.IsPoint()) {
        std::int64_t c = Coordinate(record, edge);
        if (!*best || Beyond(c, **best, edge)) *best = c;
      } else if (record.type == kLmkArea) {
        children.push_back({at, record.size, record.box});
      }
    }
    // The most promising area is searched first: it comes off the stack last pushed.
    std::sort(children.begin(), children.end(), [edge](const Area& a, const Area& b) {
      // Ascending by reach: for kEast, 9, 5, 7 become 5, 7, 9, and 9 is popped first.
      return Beyond(Reach(b.box, edge), Reach(a.box, edge), edge);
    });
    stack.insert(stack.end(), children.begin(), children.end());
  }
  return true;
}

}  // namespace

bool TreeBounds(ByteSource* source, const LmkRecord& root, PointBounds* bounds) {
  LmkReader reader(source);
  Area top{root.offset, root.size, root.box};
  std::optional<std::int64_t> west, east, south, north;
  if (!Search(&reader, top, Edge::kWest, &west) || !Search(&reader, top, Edge::kEast, &east) ||
      !Search(&reader, top, Edge::kSouth, &south) || !Search(&reader, top, Edge::kNorth, &north)) {
    return false;
  }
  *bounds = PointBounds();
  // A tree with no points leaves all four empty, so testing one is enough.
  if (!west) return true;
  bounds->empty = false;
  bounds->west = static_cast<std::int32_t>(*west);
  bounds->east = static_cast<std::int32_t>(*east);
  bounds->south = static_cast<std::int32_t>(*south);
  bounds->north = static_cast<std::int32_t>(*north);
  return true;
}

}  // namespace lmk::ogr
