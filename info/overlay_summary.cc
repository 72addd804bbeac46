#include "info/overlay_summary.h"

#include <algorithm>
#include <vector>

#include "lmk/lmk_reader.h"
#include "lmk/lmq_check.h"
#include "lmk/lmq_reader.h"

namespace lmk {

namespace {

void AddPoint(std::int64_t x, std::int64_t y, OverlaySummary* s, OverlayVisitor* visitor) {
  if (s->points == 0) {
    s->pointBounds = UnitBox{x, y, x, y};
  } else {
    s->pointBounds.west = std::min(s->pointBounds.west, x);
    s->pointBounds.east = std::max(s->pointBounds.east, x);
    s->pointBounds.south = std::min(s->pointBounds.south, y);
    s->pointBounds.north = std::max(s->pointBounds.north, y);
  }
  ++s->points;
  if (visitor) visitor->Point(x, y);
}

// Points held directly by each area that is open at the reader's position,
// from the outermost in; an area closes when a record at its depth or
// above comes, and counts as a leaf when it held points.
class LeafCounter {
 public:
  explicit LeafCounter(OverlaySummary* s) : s_(s) {}
  void Enter(int depth) {
    CloseTo(depth);
    open_.push_back(0);
  }
  void Point(int depth) {
    CloseTo(depth);
    if (depth > 0) ++open_[static_cast<std::size_t>(depth - 1)];
  }
  void Finish() { CloseTo(0); }

 private:
  void CloseTo(int depth) {
    while (open_.size() > static_cast<std::size_t>(depth)) {
      std::uint64_t n = open_.back();
      open_.pop_back();
      if (n > 0) {
        ++s_->leaves;
        s_->largestLeaf = std::max(s_->largestLeaf, n);
      }
    }
  }

  OverlaySummary* s_;
  std::vector<std::uint64_t> open_;
};

void SummarizeLmk(ByteSource* source, OverlaySummary* s, OverlayVisitor* visitor) {
  LmkReader reader(source, s->mode);
  reader.ReadStrings(false);
  LmkRecord r;
  LeafCounter leaves(s);
  for (;;) {
    Result<bool> next = reader.Next(&r);
    if (!next.ok() || !*next) break;  // the fault is the reader's error
    switch (r.type) {
      case kLmkArea:
        ++s->areaRecords;
        s->depth = std::max(s->depth, r.depth + 1);
        if (!s->hasRoot && r.depth == 0) {
          s->hasRoot = true;
          s->rootBox = r.box;
        }
        leaves.Enter(r.depth);
        if (visitor) visitor->Area(r.depth + 1, r.box);
        break;
      case kLmkPoint:
      case kLmkExtendedPoint:
        ++(r.type == kLmkPoint ? s->pointRecords : s->extendedRecords);
        leaves.Point(r.depth);
        AddPoint(r.x, r.y, s, visitor);
        break;
      default:  // the readers let no other type through
        ++s->deletedRecords;
        // The lenient reader passes a size field below a head's five bytes
        // (a negative one too) as a record of five bytes.
        s->deletedBytes += static_cast<std::uint64_t>(std::max<std::int64_t>(r.size, kLmkHeadSize));
        break;
    }
  }
  leaves.Finish();
  s->error = reader.error();
}

void SummarizeLmq(ByteSource* source, OverlaySummary* s, OverlayVisitor* visitor) {
  LmqReader reader(source);
  LmqRecord r;
  for (;;) {
    Result<bool> next = reader.Next(&r);
    if (!next.ok() || !*next) break;  // LmqEndFault tells why
    std::uint64_t length = 2 + static_cast<std::uint64_t>(r.bodyLength);
    if (r.type == kLmqPoint4 || r.type == kLmqPoint5) {
      LmqPoint p = DecodeLmqPoint(r);
      std::int64_t scale = r.type == kLmqPoint4 ? 10 : 1;
      ++(r.type == kLmqPoint4 ? s->point4Records : s->point5Records);
      AddPoint(p.x * scale, p.y * scale, s, visitor);
    } else if (r.type == kLmqDeleted) {
      ++s->deletedRecords;
      s->deletedBytes += length;
    } else {
      ++s->otherRecords;
    }
  }
  s->error = LmqEndFault(reader, s->fileSize);
}

}  // namespace

OverlaySummary WalkOverlay(ByteSource* source, bool lmq, LmkReadMode mode, OverlayVisitor* visitor) {
  OverlaySummary s;
  s.lmq = lmq;
  s.mode = mode;
  s.fileSize = source->Size();
  // Without its length neither the root's size nor a cut record can be told.
  if (s.fileSize < 0) {
    s.error = Error{ErrorKind::kSeek, 0, "the length of the file cannot be told"};
    return s;
  }
  // Every reading begins at the file's start with readers of its own.
  if (lmq) {
    SummarizeLmq(source, &s, visitor);
  } else {
    SummarizeLmk(source, &s, visitor);
  }
  return s;
}

bool WorthReadingLeniently(const Error& strict) {
  return strict && strict.kind != ErrorKind::kRead && strict.kind != ErrorKind::kSeek;
}

Error FurtherFault(const Error& strict, const Error& lenient) {
  return lenient && lenient.offset > strict.offset ? lenient : strict;
}

OverlaySummary SummarizeOverlay(ByteSource* source, bool lmq) {
  OverlaySummary strict = WalkOverlay(source, lmq, LmkReadMode::kStrict, nullptr);
  if (lmq || !WorthReadingLeniently(strict.error)) return strict;
  OverlaySummary lenient = WalkOverlay(source, lmq, LmkReadMode::kLenient, nullptr);
  if (lenient.error && lenient.error.offset <= strict.error.offset) return strict;
  lenient.error = FurtherFault(strict.error, lenient.error);
  return lenient;
}

bool OverlayExtent(const OverlaySummary& summary, UnitBox* extent) {
  bool any = false;
  if (summary.hasRoot) {
    const BoundingBox& b = summary.rootBox;
    *extent = UnitBox{b.west, b.south, b.east, b.north};
    // A box without room (east at or west of west) still marks a place.
    extent->east = std::max(extent->east, extent->west + 1);
    extent->north = std::max(extent->north, extent->south + 1);
    any = true;
  }
  if (summary.points > 0) {
    const UnitBox& p = summary.pointBounds;
    if (!any) {
      *extent = UnitBox{p.west, p.south, p.east + 1, p.north + 1};
    } else {
      extent->west = std::min(extent->west, p.west);
      extent->south = std::min(extent->south, p.south);
      extent->east = std::max(extent->east, p.east + 1);
      extent->north = std::max(extent->north, p.north + 1);
    }
    any = true;
  }
  return any;
}

}  // namespace lmk
