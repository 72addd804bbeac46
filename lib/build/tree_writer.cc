#include "lib/build/tree_writer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lib/build/area_division.h"
#include "lib/build/area_grid.h"
#include "lib/io/byte_builder.h"
#include "lib/read/record_heads.h"
#include "lib/parallel/ordered_pieces.h"
#include "lib/platform/memory_hints.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

// A point while the tree is divided. `tag` is its record size while the tree
// is measured and its entry number while it is written (its index position
// while a leaf of the tree's top gathers its points from several cells).
struct TreePoint {
  std::int32_t x;
  std::int32_t y;
  std::uint32_t tag;
};

// [begin, end) of piece r of `pieces` equal pieces of [0, n).
std::size_t PieceStart(std::size_t n, std::size_t pieces, std::size_t r) {
  return static_cast<std::size_t>(static_cast<std::uint64_t>(n) * r / pieces);
}

// Divides the points given by pointAt(i), i in [0, n), by cell into `out`;
// `start` receives where each cell begins (one more entry for the end), and
// `bytes` the sum of the tags per cell.
template <class PointAt>
void GroupByCell(WorkerPool& pool, std::size_t n, const Grid& grid, PointAt pointAt, TreePoint* out,
                 std::vector<std::size_t>* start, std::vector<std::int64_t>* bytes) {
  std::size_t cells = grid.cells();
  std::size_t pieces = std::min<std::size_t>(static_cast<std::size_t>(pool.threads()) * 4, n / 4096 + 1);
  std::vector<std::size_t> offsets(pieces * cells, 0);
  std::vector<std::int64_t> sums(pieces * cells, 0);
  pool.ForEach(pieces, [&](std::size_t r, int) {
    std::size_t* counts = offsets.data() + r * cells;
    std::int64_t* sum = sums.data() + r * cells;
    for (std::size_t i = PieceStart(n, pieces, r), end = PieceStart(n, pieces, r + 1); i < end; ++i) {
      TreePoint p = pointAt(i);
      std::uint32_t cell = grid.CellOf(p.x, p.y);
      if (cell == kOutside) continue;
      ++counts[cell];
      sum[cell] += p.tag;
    }
  });
  start->assign(cells + 1, 0);
  bytes->assign(cells, 0);
  std::size_t position = 0;
  for (std::size_t c = 0; c < cells; ++c) {
    (*start)[c] = position;
    for (std::size_t r = 0; r < pieces; ++r) {
      std::size_t count = offsets[r * cells + c];
      offsets[r * cells + c] = position;
      position += count;
      (*bytes)[c] += sums[r * cells + c];
    }
  }
  (*start)[cells] = position;
  pool.ForEach(pieces, [&](std::size_t r, int) {
    std::size_t* next = offsets.data() + r * cells;
    for (std::size_t i = PieceStart(n, pieces, r), end = PieceStart(n, pieces, r + 1); i < end; ++i) {
      TreePoint p = pointAt(i);
      std::uint32_t cell = grid.CellOf(p.x, p.y);
      if (cell == kOutside) continue;
      out[next[cell]++] = p;
    }
  });
}

// Divides the area `box` (a divided node) whose points are run[0, n), and
// everything below it, and returns its size. The sink sees the records in
// pre-order: BeginArea for every area head, EndArea once the area's size is
// known, Leaf for a quarter that stays a leaf with its points in index
// order. The points of each quarter go to `spare` at the same offsets, and
// a quarter is divided with the two areas swapped.
template <class Sink>
std::int64_t Divide(const BoundingBox& box, TreePoint* run, std::size_t n, TreePoint* spare, Sink& sink) {
  AreaDivision division(box);
  sink.Ahead(run, n);
  auto head = sink.BeginArea(box);
  std::size_t counts[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < n; ++i) ++counts[division.QuarterOf(run[i].x, run[i].y)];
  std::size_t starts[4];
  std::size_t next[4];
  for (std::size_t c = 0, position = 0; c < 4; ++c) {
    starts[c] = next[c] = position;
    position += counts[c];
  }
  for (std::size_t i = 0; i < n; ++i) spare[next[division.QuarterOf(run[i].x, run[i].y)]++] = run[i];
  std::int64_t size = kLmkAreaHeadSize;
  for (int k = 0; k < 2; ++k) {
    if (counts[2 * k] + counts[2 * k + 1] == 0) continue;  // a half without points is not kept
    auto halfHead = sink.BeginArea(division.Half(k));
    std::int64_t halfSize = kLmkAreaHeadSize;
    for (int q = 0; q < 2; ++q) {
      std::size_t c = static_cast<std::size_t>(2 * k + q);
      if (counts[c] == 0) continue;
      BoundingBox quarter = division.Quarter(k, q);
      halfSize += division.Divides(static_cast<std::int64_t>(counts[c]))
                      ? Divide(quarter, spare + starts[c], counts[c], run + starts[c], sink)
                      : sink.Leaf(quarter, spare + starts[c], counts[c]);
    }
    sink.EndArea(halfHead, halfSize);
    size += halfSize;
  }
  sink.EndArea(head, size);
  return size;
}

// Sizes only; the tag of a point is its record size.
struct MeasureSink {
  void Ahead(const TreePoint*, std::size_t) {}
  int BeginArea(const BoundingBox&) { return 0; }
  void EndArea(int, std::int64_t) {}
  std::int64_t Leaf(const BoundingBox&, const TreePoint* run, std::size_t n) {
    std::int64_t size = kLmkAreaHeadSize;
    for (std::size_t i = 0; i < n; ++i) size += run[i].tag;
    return size;
  }
};

// The records; the tag of a point is its entry number. Heads are written
// with a size of 0 and get theirs when the area is complete.
struct WriteSink {
  const RecordTable& table;
  ByteBuilder& out;

  // The entries lie anywhere in memory. Once an area is small enough to end
  // in leaves soon, its entries are asked for before they are needed.
  void Ahead(const TreePoint* run, std::size_t n) {
    if (n > 256) return;
    for (std::size_t i = 0; i < n; ++i) Prefetch(&table.entry(static_cast<std::int32_t>(run[i].tag)));
  }

  std::size_t BeginArea(const BoundingBox& box) {
    std::size_t offset = out.size();
    EncodeAreaHead(out.Reserve(kLmkAreaHeadSize), 0, box);
    out.Advance(kLmkAreaHeadSize);
    return offset;
  }
  void EndArea(std::size_t offset, std::int64_t size) {
    WriteLe32(out.at(offset + 1), static_cast<std::int32_t>(size));
  }
  std::int64_t Leaf(const BoundingBox& box, const TreePoint* run, std::size_t n) {
    std::size_t head = BeginArea(box);
    std::int64_t size = kLmkAreaHeadSize + Points(run, n);
    EndArea(head, size);
    return size;
  }
  // The point records alone; returns their bytes.
  std::int64_t Points(const TreePoint* run, std::size_t n) {
    // Their strings too, before the first is written, so that the misses overlap.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < n && i < kAhead; ++i) Prefetch(table.RecordStrings(static_cast<std::int32_t>(run[i].tag)));
    std::int64_t size = 0;
    std::uint8_t type = table.recordType();
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) {
        Prefetch(table.RecordStrings(static_cast<std::int32_t>(run[i + kAhead].tag)));
        Prefetch(&table.entry(static_cast<std::int32_t>(run[i + 2 * kAhead < n ? i + 2 * kAhead : n - 1].tag)));
      }
      std::int32_t e = static_cast<std::int32_t>(run[i].tag);
      const PointEntry& point = table.entry(e);
      std::size_t length = static_cast<std::size_t>(point.size());
      unsigned char* record = out.Reserve(length);
      unsigned char* strings = EncodePointHead(record, type, point.size(), run[i].x, run[i].y);
      std::memcpy(strings, table.RecordStrings(e), length - kLmkPointFixedSize);
      out.Advance(length);
      size += point.size();
    }
    return size;
  }
};

// The most points a task may hold: enough tasks per thread that uneven ones
// even out, and none whose bytes, held whole until their turn to be
// written, weigh on memory. Twice the cells' share of the points, so that
// evenly spread points fill no cell beyond it.
std::size_t TaskPointsFor(std::size_t n, const WorkerPool& pool) {
  std::size_t share = n / (static_cast<std::size_t>(pool.threads()) * 16);
  return std::clamp<std::size_t>(share, 4096, std::size_t{1} << 18);
}

int DepthFor(const WorkerPool& pool) {
  // Enough cells for a few dozen tasks per thread, so that uneven ones even out.
  int depth = 1;
  while (depth < 6 && Grid::Cells(depth) < static_cast<std::size_t>(pool.threads()) * 32) ++depth;
  return depth;
}

}  // namespace

AreaTreeWriter::AreaTreeWriter(const RecordTable& table, WorkerPool& pool) : table_(table), pool_(pool) {}

int AreaTreeWriter::AddFrameNode(int kind, const BoundingBox& box, std::size_t from, std::size_t to) {
  FrameNode node;
  node.kind = static_cast<FrameNode::Kind>(kind);
  node.box = box;
  node.from = from;
  node.to = to;
  frame_.push_back(std::move(node));
  return static_cast<int>(frame_.size()) - 1;
}

void AreaTreeWriter::BuildFrame(const CellCounts& cells, int node, int level, std::uint32_t firstCell) {
  std::uint32_t span = static_cast<std::uint32_t>(Grid::Cells(cells.depth - level - 1));
  auto mark = [&](int child, std::uint32_t first) {
    std::uint32_t slot = static_cast<std::uint32_t>(cells.slotNode->size());
    cells.slotNode->push_back(child);
    std::fill(cells.slotOfCell->begin() + first, cells.slotOfCell->begin() + first + span, slot);
  };
  AreaDivision division(frame_[static_cast<std::size_t>(node)].box);
  for (int k = 0; k < 2; ++k) {
    int half = -1;
    for (int q = 0; q < 2; ++q) {
      std::uint32_t first = firstCell + static_cast<std::uint32_t>(2 * k + q) * span;
      std::size_t from = cells.start[first], to = cells.start[first + span];
      std::int64_t count = static_cast<std::int64_t>(to - from);
      if (count == 0) continue;
      if (half < 0) {
        half = AddFrameNode(FrameNode::kArea, division.Half(k), 0, 0);
        frame_[static_cast<std::size_t>(node)].children.push_back(half);
      }
      BoundingBox quarter = division.Quarter(k, q);
      int child;
      if (!division.Divides(count)) {
        child = AddFrameNode(FrameNode::kLeaf, quarter, from, to);
        mark(child, first);
        FrameNode& leaf = frame_[static_cast<std::size_t>(child)];
        leaf.size = kLmkAreaHeadSize;
        for (std::uint32_t c = first; c < first + span; ++c) leaf.size += cells.bytes[c];
      } else if (level + 1 == cells.depth) {
        child = AddDivided(quarter, from, to, cells.toSplit);
        mark(child, first);
      } else {
        child = AddFrameNode(FrameNode::kArea, quarter, from, to);
        BuildFrame(cells, child, level + 1, first);
      }
      frame_[static_cast<std::size_t>(half)].children.push_back(child);
    }
  }
}

// A divided quarter at or below the grid's last level: a task, or an area
// to be split further when it holds more points than a task may.
int AreaTreeWriter::AddDivided(const BoundingBox& quarter, std::size_t from, std::size_t to,
                               std::vector<int>* toSplit) {
  if (to - from <= taskPoints_) {
    int task = AddFrameNode(FrameNode::kTask, quarter, from, to);
    tasks_.push_back(task);
    return task;
  }
  int area = AddFrameNode(FrameNode::kArea, quarter, from, to);
  toSplit->push_back(area);
  return area;
}

// Divides the points of splits_[first, end) by the cells of each one's grid,
// on all threads: each area's grid is chosen, its points are counted by cell
// and its top is laid out from the counts, its areas still too large going
// to `toSplit`; then the points go to the slots of their cells, each slot's
// in their order. Areas go in batches whose points pass through one room,
// an eighth of all points or the largest area, so that the room stays small
// beside the points however many areas a round splits.
void AreaTreeWriter::SplitAreas(std::size_t first, std::size_t end, std::vector<int>* toSplit) {
  TreePoint* points = reinterpret_cast<TreePoint*>(points_.get());
  auto sizeOf = [&](std::size_t s) {
    const FrameNode& f = frame_[static_cast<std::size_t>(splits_[s].node)];
    return f.to - f.from;
  };
  std::size_t room = 0, total = 0;
  for (std::size_t s = first; s < end; ++s) {
    room = std::max(room, sizeOf(s));
    total += sizeOf(s);
  }
  room = std::max(room, std::min(total, static_cast<std::size_t>(table_.count()) / 8 + 1));
  std::unique_ptr<TreePoint[]> roomPoints(new TreePoint[room]);

  struct Piece {
    std::size_t split;  // in splits_
    std::size_t begin, end;
    std::vector<std::size_t> next;   // per cell while counted, then per slot
    std::vector<std::int64_t> sums;  // per cell
  };
  std::size_t threads = static_cast<std::size_t>(pool_.threads());
  for (std::size_t at = first; at < end;) {
    std::size_t stop = at, batch = 0;
    while (stop < end && (stop == at || batch + sizeOf(stop) <= room)) batch += sizeOf(stop++);
    std::size_t stretch = std::max<std::size_t>(8192, batch / (threads * 4) + 1);
    std::vector<Grid> grids;
    std::vector<std::size_t> base;  // of each area in the room
    std::vector<Piece> pieces;
    for (std::size_t s = at, position = 0; s < stop; ++s) {
      Split& split = splits_[s];
      const FrameNode& f = frame_[static_cast<std::size_t>(split.node)];
      // Cells a sixteenth of a task's points on average, a few levels at
      // most: the middle of a city, far fuller than the average, then
      // seldom needs a round of its own.
      split.depth = 1;
      while (split.depth < 6 && (f.to - f.from) / Grid::Cells(split.depth) > taskPoints_ / 16) ++split.depth;
      grids.emplace_back(f.box, split.depth);
      base.push_back(position);
      position += f.to - f.from;
      for (std::size_t from = f.from; from < f.to; from += stretch) {
        pieces.push_back({s, from, std::min(f.to, from + stretch), {}, {}});
      }
    }
    pool_.ForEach(pieces.size(), [&](std::size_t r, int) {
      Piece& piece = pieces[r];
      const Grid& grid = grids[piece.split - at];
      piece.next.assign(grid.cells(), 0);
      piece.sums.assign(grid.cells(), 0);
      for (std::size_t i = piece.begin; i < piece.end; ++i) {
        std::uint32_t cell = grid.CellOf(points[i].x, points[i].y);
        ++piece.next[cell];
        piece.sums[cell] += points[i].tag;
      }
    });
    for (std::size_t r = 0; r < pieces.size();) {
      std::size_t s = pieces[r].split, last = r;
      while (last < pieces.size() && pieces[last].split == s) ++last;
      Split& split = splits_[s];
      std::size_t from = frame_[static_cast<std::size_t>(split.node)].from;  // laying out adds nodes
      // Where each cell's points start, and the area's top laid out.
      std::size_t cells = grids[s - at].cells();
      std::vector<std::size_t> start(cells + 1);
      std::vector<std::int64_t> bytes(cells, 0);
      std::size_t position = from;
      for (std::size_t c = 0; c < cells; ++c) {
        start[c] = position;
        for (std::size_t p = r; p < last; ++p) {
          position += pieces[p].next[c];
          bytes[c] += pieces[p].sums[c];
        }
      }
      start[cells] = position;
      split.slotOfCell.assign(cells, 0);
      split.slotNode.clear();
      BuildFrame({split.depth, start.data(), bytes.data(), &split.slotOfCell, &split.slotNode, toSplit},
                 split.node, 0, 0);
      // The pieces' counts per cell become their first places per slot, in the room.
      for (std::size_t p = r; p < last; ++p) {
        std::vector<std::size_t> perSlot(split.slotNode.size(), 0);
        for (std::size_t c = 0; c < cells; ++c) {
          if (pieces[p].next[c] > 0) perSlot[split.slotOfCell[c]] += pieces[p].next[c];
        }
        pieces[p].next.swap(perSlot);
      }
      for (std::size_t slot = 0; slot < split.slotNode.size(); ++slot) {
        std::size_t place = base[s - at] + (frame_[static_cast<std::size_t>(split.slotNode[slot])].from - from);
        for (std::size_t p = r; p < last; ++p) {
          std::size_t count = pieces[p].next[slot];
          pieces[p].next[slot] = place;
          place += count;
        }
      }
      r = last;
    }
    pool_.ForEach(pieces.size(), [&](std::size_t r, int) {
      Piece& piece = pieces[r];
      const Split& split = splits_[piece.split];
      const Grid& grid = grids[piece.split - at];
      for (std::size_t i = piece.begin; i < piece.end; ++i) {
        roomPoints[piece.next[split.slotOfCell[grid.CellOf(points[i].x, points[i].y)]]++] = points[i];
      }
    });
    pool_.ForEach(pieces.size(), [&](std::size_t r, int) {
      const Piece& piece = pieces[r];
      const FrameNode& f = frame_[static_cast<std::size_t>(splits_[piece.split].node)];
      std::memcpy(points + piece.begin, roomPoints.get() + base[piece.split - at] + (piece.begin - f.from),
                  (piece.end - piece.begin) * sizeof(TreePoint));
    });
    at = stop;
  }
}

// Puts every point, in index order, where its leaf or task holds it: one
// pass counts the points of each leaf and task, one puts them in place,
// through the top grid and the grids of the areas split below it.
void AreaTreeWriter::PlaceInIndexOrder() {
  const std::vector<std::int32_t>& index = table_.index();
  std::size_t n = index.size();
  TreePoint* points = reinterpret_cast<TreePoint*>(points_.get());
  Grid top(table_.box(), depth_);
  std::vector<Grid> grids;
  for (const Split& split : splits_) grids.emplace_back(frame_[static_cast<std::size_t>(split.node)].box, split.depth);

  // The places are the leaves and tasks; a cell of a grid leads to a place
  // (its number) or to the grid of a split area (-1 - its number).
  std::vector<std::int32_t> target(frame_.size(), 0);
  std::vector<std::size_t> placeFrom;
  for (std::size_t k = 0; k < frame_.size(); ++k) {
    if (frame_[k].kind == FrameNode::kArea) continue;
    target[k] = static_cast<std::int32_t>(placeFrom.size());
    placeFrom.push_back(frame_[k].from);
  }
  for (std::size_t k = 0; k < splits_.size(); ++k) target[static_cast<std::size_t>(splits_[k].node)] = -1 - static_cast<std::int32_t>(k);
  auto cellTargets = [&](const std::vector<std::uint32_t>& slotOfCell, const std::vector<int>& slotNode) {
    std::vector<std::int32_t> targets(slotOfCell.size(), 0);
    for (std::size_t c = 0; c < slotOfCell.size(); ++c) {
      if (slotOfCell[c] < slotNode.size()) targets[c] = target[static_cast<std::size_t>(slotNode[slotOfCell[c]])];
    }
    return targets;
  };
  std::vector<std::int32_t> topTargets = cellTargets(topSlotOfCell_, topSlotNode_);
  std::vector<std::vector<std::int32_t>> splitTargets;
  for (const Split& split : splits_) splitTargets.push_back(cellTargets(split.slotOfCell, split.slotNode));
  // The places of points 16 at a time, each step for all of them before the
  // next: the steps of one point wait on each other, those of different
  // points do not. A point outside the root gets -1.
  constexpr std::size_t kLanes = 16;
  constexpr std::int32_t kOff = INT32_MAX;
  auto placesOf = [&](const std::int32_t* x, const std::int32_t* y, std::size_t m, std::int32_t* at) {
    bool deeper = false;
    for (std::size_t l = 0; l < m; ++l) {
      std::uint32_t cell = top.CellOf(x[l], y[l]);
      at[l] = cell == kOutside ? kOff : topTargets[cell];
      deeper |= at[l] < 0;
    }
    while (deeper) {
      deeper = false;
      for (std::size_t l = 0; l < m; ++l) {
        if (at[l] >= 0) continue;
        std::size_t k = static_cast<std::size_t>(-1 - at[l]);
        at[l] = splitTargets[k][grids[k].CellOf(x[l], y[l])];
        deeper |= at[l] < 0;
      }
    }
    for (std::size_t l = 0; l < m; ++l) {
      if (at[l] == kOff) at[l] = -1;
    }
  };

  constexpr std::size_t kAhead = 32;
  std::size_t places = placeFrom.size();
  std::size_t pieces = std::min<std::size_t>(static_cast<std::size_t>(pool_.threads()) * 4, n / 4096 + 1);
  std::vector<std::uint32_t> next(pieces * places, 0);  // positions fit: a table holds under 2^31 points
  // Piece r's points in index order, each given to visit(position, x, y,
  // place) with its place found 16 at a time.
  auto eachPlaced = [&](std::size_t r, auto visit) {
    std::int32_t x[kLanes], y[kLanes], at[kLanes];
    for (std::size_t p = PieceStart(n, pieces, r), end = PieceStart(n, pieces, r + 1); p < end; p += kLanes) {
      std::size_t m = std::min(kLanes, end - p);
      for (std::size_t l = 0; l < m; ++l) {
        if (p + l + kAhead < end) Prefetch(&table_.entry(index[p + l + kAhead]));
        const PointEntry& e = table_.entry(index[p + l]);
        x[l] = e.x;
        y[l] = e.y;
      }
      placesOf(x, y, m, at);
      for (std::size_t l = 0; l < m; ++l) visit(p + l, x[l], y[l], at[l]);
    }
  };
  auto count = [&](std::size_t r, std::size_t, std::int32_t, std::int32_t, std::int32_t at) {
    if (at >= 0) ++next[r * places + static_cast<std::size_t>(at)];
  };
  // The counts per piece and place become the first position of each.
  auto countsToPositions = [&] {
    for (std::size_t k = 0; k < places; ++k) {
      std::size_t position = placeFrom[k];
      for (std::size_t r = 0; r < pieces; ++r) {
        std::uint32_t c = next[r * places + k];
        next[r * places + k] = static_cast<std::uint32_t>(position);
        position += c;
      }
    }
  };
  auto put = [&](std::size_t r, std::size_t p, std::int32_t x, std::int32_t y, std::size_t at) {
    points[next[r * places + at]++] = TreePoint{x, y, static_cast<std::uint32_t>(index[p])};
  };

  if (splits_.empty()) {
    // The top grid alone finds a place: found again, for less than keeping
    // it would cost in memory.
    pool_.ForEach(pieces, [&](std::size_t r, int) {
      eachPlaced(r, [&](std::size_t p, std::int32_t x, std::int32_t y, std::int32_t at) { count(r, p, x, y, at); });
    });
    countsToPositions();
    pool_.ForEach(pieces, [&](std::size_t r, int) {
      eachPlaced(r, [&](std::size_t p, std::int32_t x, std::int32_t y, std::int32_t at) {
        if (at >= 0) put(r, p, x, y, static_cast<std::size_t>(at));
      });
    });
    return;
  }
  // Through split areas a place costs two or three grids: the count pass
  // keeps each point's for the placing pass.
  auto keepingPlaces = [&](auto kind) {
    using Place = decltype(kind);
    constexpr Place kNowhere = static_cast<Place>(~Place{0});
    // Straight from the system and back to it at once, so that the pieces
    // of the write, made next on other threads, never find it held.
    std::size_t bytes = (n * sizeof(Place) + kLargePageSize - 1) / kLargePageSize * kLargePageSize;
    Place* placeAt = static_cast<Place*>(AllocateLargePageBlock(bytes));
    if (placeAt == nullptr) throw std::bad_alloc();
    struct Release {
      void* p;
      std::size_t bytes;
      ~Release() { FreeLargePageBlock(p, bytes); }
    } release{placeAt, bytes};
    pool_.ForEach(pieces, [&](std::size_t r, int) {
      eachPlaced(r, [&](std::size_t p, std::int32_t x, std::int32_t y, std::int32_t at) {
        placeAt[p] = at < 0 ? kNowhere : static_cast<Place>(at);
        count(r, p, x, y, at);
      });
    });
    countsToPositions();
    pool_.ForEach(pieces, [&](std::size_t r, int) {
      for (std::size_t p = PieceStart(n, pieces, r), end = PieceStart(n, pieces, r + 1); p < end; ++p) {
        if (p + kAhead < end) Prefetch(&table_.entry(index[p + kAhead]));
        Place k = placeAt[p];
        if (k == kNowhere) continue;
        const PointEntry& e = table_.entry(index[p]);
        put(r, p, e.x, e.y, k);
      }
    });
  };
  if (places < 0xFFFF) {
    keepingPlaces(std::uint16_t{});
  } else {
    keepingPlaces(std::uint32_t{});
  }
}

std::int64_t AreaTreeWriter::FrameSize(int node) {
  FrameNode& f = frame_[static_cast<std::size_t>(node)];
  if (f.kind == FrameNode::kArea) {
    f.size = kLmkAreaHeadSize;
    for (int child : f.children) f.size += FrameSize(child);
  }
  return f.size;  // a leaf's size is known from the counts, a task's is measured
}

void AreaTreeWriter::Preorder(int node, std::vector<int>* items) const {
  items->push_back(node);
  const FrameNode& f = frame_[static_cast<std::size_t>(node)];
  if (f.kind == FrameNode::kArea) {
    for (int child : f.children) Preorder(child, items);
  }
}

std::int64_t AreaTreeWriter::Measure() {
  WorkerPool& pool = pool_;
  std::size_t n = static_cast<std::size_t>(table_.count());
  depth_ = DepthFor(pool);
  Grid grid(table_.box(), depth_);
  static_assert(sizeof(TreePoint) >= 12, "room for the index's passes");
  points_ = std::unique_ptr<unsigned char[]>(new unsigned char[n * sizeof(TreePoint)]);
  AdviseLargeBuffer(points_.get(), n * sizeof(TreePoint));
  TreePoint* points = reinterpret_cast<TreePoint*>(points_.get());
  GroupByCell(
      pool, n, grid,
      [&](std::size_t i) {
        const PointEntry& e = table_.entry(static_cast<std::int32_t>(i));
        return TreePoint{e.x, e.y, static_cast<std::uint32_t>(e.size())};
      },
      points, &cellStart_, &cellBytes_);

  frame_.clear();
  tasks_.clear();
  taskPoints_ = TaskPointsFor(n, pool);
  splits_.clear();
  std::vector<int> toSplit;
  int root = AddFrameNode(FrameNode::kArea, table_.box(), 0, n);
  topSlotOfCell_.assign(grid.cells(), 0);
  topSlotNode_.clear();
  BuildFrame({depth_, cellStart_.data(), cellBytes_.data(), &topSlotOfCell_, &topSlotNode_, &toSplit}, root, 0, 0);
  // Areas too large for one task are split round by round, every round's
  // areas together, until each of their cells is a leaf or fits a task.
  while (!toSplit.empty()) {
    std::size_t first = splits_.size();
    for (int node : toSplit) splits_.push_back({node, 0, {}, {}});
    toSplit.clear();
    SplitAreas(first, splits_.size(), &toSplit);
  }

  // The largest tasks first, so that no thread is left with a long one at the end.
  std::vector<int> byCount = tasks_;
  auto countOf = [&](int node) {
    const FrameNode& f = frame_[static_cast<std::size_t>(node)];
    return f.to - f.from;
  };
  std::stable_sort(byCount.begin(), byCount.end(), [&](int a, int b) { return countOf(a) > countOf(b); });
  std::vector<std::vector<TreePoint>> spare(static_cast<std::size_t>(pool.threads()));
  pool.ForEach(byCount.size(), [&](std::size_t t, int worker) {
    FrameNode& task = frame_[static_cast<std::size_t>(byCount[t])];
    std::size_t first = task.from;
    std::size_t count = task.to - first;
    std::vector<TreePoint>& room = spare[static_cast<std::size_t>(worker)];
    if (room.size() < count) room.resize(count);
    MeasureSink sink;
    task.size = Divide(task.box, points + first, count, room.data(), sink);
  });
  return FrameSize(0);
}

IndexScratch AreaTreeWriter::Scratch() {
  return {points_.get(), points_ ? static_cast<std::size_t>(table_.count()) * sizeof(TreePoint) : 0};
}

bool AreaTreeWriter::Write(ByteSink* out) {
  WorkerPool& pool = pool_;
  TreePoint* points = reinterpret_cast<TreePoint*>(points_.get());
  PlaceInIndexOrder();

  // The pre-order in jobs: an area head, a task, or a stretch of a leaf's
  // points (its head with the first). Pieces end behind every stretch, so
  // that no piece holds more than a stretch or a few tasks.
  constexpr std::size_t kStretch = 1 << 15;
  struct Job {
    int node;
    std::size_t from, to;  // of a leaf's points
  };
  std::vector<int> items;
  Preorder(0, &items);
  // A piece also ends behind a task or a leaf once it holds an eighth of a
  // task's points, so that pieces are of like size: a run of small ones
  // would let the threads get only a few points ahead of the writing.
  std::size_t piecePoints = std::max<std::size_t>(1, taskPoints_ / 8);
  std::vector<Job> jobs;
  std::vector<std::size_t> pieceEnd;
  std::size_t inPiece = 0;
  for (int node : items) {
    const FrameNode& f = frame_[static_cast<std::size_t>(node)];
    std::size_t count = f.to - f.from;
    if (f.kind == FrameNode::kLeaf && count > kStretch) {
      for (std::size_t from = 0; from < count; from += kStretch) {
        jobs.push_back({node, from, std::min(count, from + kStretch)});
        pieceEnd.push_back(jobs.size());
      }
      inPiece = 0;
      continue;
    }
    jobs.push_back({node, 0, count});
    if (f.kind == FrameNode::kArea) continue;
    inPiece += count;
    if (inPiece >= piecePoints) {
      pieceEnd.push_back(jobs.size());
      inPiece = 0;
    }
  }
  if (pieceEnd.empty() || pieceEnd.back() != jobs.size()) pieceEnd.push_back(jobs.size());

  std::vector<std::vector<TreePoint>> spare(static_cast<std::size_t>(pool.threads()));
  bool written = true;
  ForEachInOrder(
      pool, pieceEnd.size(),
      [&](std::size_t piece, int worker, ByteBuilder& bytes) {
        WriteSink sink{table_, bytes};
        for (std::size_t i = piece == 0 ? 0 : pieceEnd[piece - 1]; i < pieceEnd[piece]; ++i) {
          const Job& job = jobs[i];
          const FrameNode& f = frame_[static_cast<std::size_t>(job.node)];
          TreePoint* run = points + f.from;
          if (f.kind == FrameNode::kTask) {
            std::size_t count = job.to;
            std::vector<TreePoint>& room = spare[static_cast<std::size_t>(worker)];
            if (room.size() < count) room.resize(count);
            Divide(f.box, run, count, room.data(), sink);
            continue;
          }
          if (job.from == 0) {
            EncodeAreaHead(bytes.Reserve(kLmkAreaHeadSize), static_cast<std::int32_t>(f.size), f.box);
            bytes.Advance(kLmkAreaHeadSize);
          }
          if (f.kind == FrameNode::kLeaf) sink.Points(run + job.from, job.to - job.from);
        }
      },
      [&](std::size_t, const ByteBuilder& bytes) {
        if (written && bytes.size() > 0) written = !out->Write(bytes.data(), bytes.size());
      });
  points_.reset();
  return written;
}

Error TooLarge(std::int64_t size) {
  return {ErrorKind::kTooLarge, 0,
          "overlay of " + std::to_string(size) + " bytes exceeds the format limit of " +
              std::to_string(kLmkMaxFileSize)};
}

Error WriteTableOverlay(RecordTable* table, ByteSink* sink, WorkerPool& pool) {
  AreaTreeWriter tree(*table, pool);
  std::int64_t size = tree.Measure();
  if (size > kLmkMaxFileSize) return TooLarge(size);
  if (Error e = table->BuildIndex(pool, tree.Scratch())) return e;
  if (!tree.Write(sink)) return {ErrorKind::kWrite, 0, "the overlay could not be written"};
  return {};
}

LMK_END_NAMESPACE
