#include "lib/area_node.h"

#include <algorithm>
#include <vector>

#include "lib/platform/memory_hints.h"

namespace lmk {

namespace {

// The geometry of one division: half width e and half height h of the node
// being divided, and the boxes of its halves and quarters. The eastern half
// is not clipped to the node; its quarters are.
struct Division {
  std::int64_t east, north, west, south, e, h;

  explicit Division(const BoundingBox& b)
      : east(b.east), north(b.north), west(b.west), south(b.south),
        e((east - west + 1) / 2), h((north - south + 1) / 2) {}

  std::int64_t HalfWest(int k) const { return west + k * e; }
  BoundingBox Half(int k) const {
    std::int64_t d = HalfWest(k);
    return {static_cast<std::int32_t>(d + e), static_cast<std::int32_t>(north),
            static_cast<std::int32_t>(d), static_cast<std::int32_t>(south)};
  }
  BoundingBox Quarter(int k, int q) const {
    std::int64_t d = HalfWest(k), g = south + q * h;
    return {static_cast<std::int32_t>(std::min(d + e, east)),
            static_cast<std::int32_t>(std::min(g + h, north)), static_cast<std::int32_t>(d),
            static_cast<std::int32_t>(g)};
  }
  // Leaves stay leaves however full once the divided node is this small.
  bool Divides(std::int32_t points) const { return points > kMaxLeafPoints && e >= 2 && h >= 2; }
};

// A point of the node being divided. Its longitude is looked up by entry
// number: only the bisection for the halves needs it.
struct SortedPoint {
  std::int32_t y;
  std::int32_t entry;
};

// The points of a node in index order, stored in `base[0, n)` forwards or,
// when `reversed`, backwards.
struct PointRun {
  SortedPoint* base;
  std::size_t n;
  bool reversed;

  const SortedPoint& operator[](std::size_t i) const { return reversed ? base[n - 1 - i] : base[i]; }
};

// Divides `node`, whose points are `run`. `spare` has room for run.n points;
// the points of each quarter are moved there, at the same offsets, and the
// quarter is divided with the two areas swapped, so no point is copied back.
// Southern points are written forwards and northern ones backwards, in one
// pass over the half.
void SplitPoints(AreaTree* tree, AreaNode* node, const RecordTable& table, const PointRun& run,
                 SortedPoint* spare);

// Places the points of one quarter (run.n > 0) under `half` at slot q.
void PlaceQuarter(AreaTree* tree, AreaNode* half, int q, const BoundingBox& box,
                  const Division& division, const RecordTable& table, const PointRun& run,
                  SortedPoint* spare) {
  AreaNode* quarter = tree->NewNode(box, true);
  std::size_t n = run.n;
  if (!division.Divides(static_cast<std::int32_t>(n))) {
    EntryList& list = *(half->childLists[q] = tree->NewList());
    list.items.resize(n);
    // The entries lie anywhere in memory: ask for all of them before the sum.
    for (std::size_t i = 0; i < n; ++i) {
      list.items[i] = run[i].entry;
      Prefetch(&table.entry(list.items[i]));
    }
    for (std::size_t i = 0; i < n; ++i) list.total += table.entry(list.items[i]).size();
  } else {
    quarter->leaf = false;
    SplitPoints(tree, quarter, table, run, spare);
  }
  half->children[q] = quarter;
}

void SplitPoints(AreaTree* tree, AreaNode* node, const RecordTable& table, const PointRun& run,
                 SortedPoint* spare) {
  Division division(*node->box);
  std::int64_t middle = std::min(division.south + division.h, division.north);
  std::size_t halfStart = 0;
  for (int k = 0; k < 2; ++k) {
    // Points are in index order, so each half is a run of them.
    std::int64_t halfEast = std::min(division.HalfWest(k) + division.e, division.east);
    std::size_t lo = halfStart, hi = run.n;
    while (lo < hi) {
      std::size_t mid = lo + (hi - lo) / 2;
      if (table.entry(run[mid].entry).x < halfEast) lo = mid + 1;
      else hi = mid;
    }
    std::size_t halfEnd = lo;
    if (halfEnd > halfStart) {
      std::size_t count = halfEnd - halfStart;
      // The half's place in both areas, and its points in index order.
      std::size_t place = run.reversed ? run.n - halfEnd : halfStart;
      const SortedPoint* in = run.reversed ? run.base + run.n - 1 - halfStart : run.base + halfStart;
      std::ptrdiff_t step = run.reversed ? -1 : 1;
      SortedPoint* southOut = spare + place;
      SortedPoint* northOut = spare + place + count;
      for (std::size_t i = 0; i < count; ++i, in += step) {
        if (in->y < middle) *southOut++ = *in;
        else *--northOut = *in;
      }
      std::size_t south = static_cast<std::size_t>(southOut - (spare + place));
      AreaNode* half = tree->NewNode(division.Half(k), false);
      SortedPoint* nextSpare = run.base + place;
      if (south > 0) {
        PlaceQuarter(tree, half, 0, division.Quarter(k, 0), division, table,
                     {spare + place, south, false}, nextSpare);
      }
      if (count > south) {
        PlaceQuarter(tree, half, 1, division.Quarter(k, 1), division, table,
                     {spare + place + south, count - south, true}, nextSpare + south);
      }
      node->children[k] = half;
    }
    halfStart = halfEnd;
  }
  // Divided quarters below already know their sizes.
  std::int64_t size = 21;
  for (AreaNode* half : node->children) {
    if (!half) continue;
    half->size = 21;
    for (int q = 0; q < 2; ++q) {
      AreaNode* quarter = half->children[q];
      if (!quarter) continue;
      if (quarter->leaf) quarter->size = 21 + half->childLists[q]->total;
      half->size += quarter->size;
    }
    size += half->size;
  }
  node->size = size;
}

}  // namespace

void SetBox(AreaNode* node, const BoundingBox& box, bool leaf) {
  node->box = box;
  node->leaf = leaf;
}

void Split(AreaTree* tree, AreaNode* node, const RecordTable& table) {
  Division division(*node->box);
  for (int k = 0; k < 2; ++k) {
    AreaNode* half = tree->NewNode(division.Half(k), false);
    for (int q = 0; q < 2; ++q) {
      BoundingBox box = division.Quarter(k, q);
      EntryList* list = tree->NewList();
      table.CollectInRect(box, list);
      if (list->count() == 0) continue;
      AreaNode* quarter = tree->NewNode(box, true);
      if (!division.Divides(list->count())) {
        half->childLists[q] = list;
      } else {
        *list = EntryList();
        quarter->leaf = false;
        Split(tree, quarter, table);
      }
      half->children[q] = quarter;
    }
    // A half without points is not kept.
    if (half->children[0] || half->children[1]) node->children[k] = half;
  }
  node->size = ComputeSize(node);
}

void SplitSorted(AreaTree* tree, AreaNode* node, const RecordTable& table) {
  // The root's points: every point inside its box, in index order.
  const BoundingBox& box = *node->box;
  const std::vector<std::int32_t>& index = table.index();
  std::vector<SortedPoint> points;
  points.reserve(index.size());
  AdviseLargeBuffer(points.data(), index.size() * sizeof(SortedPoint));
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < index.size(); ++i) {
    if (i + kAhead < index.size()) Prefetch(&table.entry(index[i + kAhead]));
    const PointEntry& entry = table.entry(index[i]);
    if (box.Contains(entry.x, entry.y)) points.push_back({entry.y, index[i]});
  }
  auto spare = std::make_unique_for_overwrite<SortedPoint[]>(points.size());
  AdviseLargeBuffer(spare.get(), points.size() * sizeof(SortedPoint));
  SplitPoints(tree, node, table, {points.data(), points.size(), false}, spare.get());
}

std::int64_t ComputeSize(AreaNode* node) {
  std::int64_t s = 21;
  for (int i = 0; i < 2; ++i) {
    AreaNode* child = node->children[i];
    if (!child) continue;
    if (child->leaf) {
      child->size = 21 + (node->childLists[i] ? node->childLists[i]->total : 0);
      s += child->size;
    } else {
      s += ComputeSize(child);
    }
  }
  node->size = s;
  return s;
}

AreaNode* AreaTree::NewNode(const BoundingBox& box, bool leaf) {
  AreaNode* node = &nodes_.emplace_back();
  node->box = box;
  node->leaf = leaf;
  return node;
}

void Release(AreaNode* node) {
  node->box.reset();
  for (int i = 0; i < 2; ++i) {
    if (node->childLists[i]) *node->childLists[i] = EntryList();
    node->childLists[i] = nullptr;
    if (node->children[i]) Release(node->children[i]);
    node->children[i] = nullptr;
  }
}

}  // namespace lmk
