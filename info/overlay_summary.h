// The figures of one overlay, gathered in one pass over its records by the
// library's readers, without copying a string.
#ifndef LMK_INFO_OVERLAY_SUMMARY_H_
#define LMK_INFO_OVERLAY_SUMMARY_H_

#include <cstdint>

#include "info/unit_box.h"
#include "lmk/bounding_box.h"
#include "lmk/byte_source.h"
#include "lmk/error.h"
#include "lmk/lmk_reader.h"

namespace lmk {

// Told of every area and point while the records are walked.
class OverlayVisitor {
 public:
  virtual ~OverlayVisitor() = default;
  // `level` counts the areas from the root down: the root is 1.
  virtual void Area(int level, const BoundingBox& box) = 0;
  // Coordinates in units of 1e-5 degree (an LMQ type 1 point times ten).
  virtual void Point(std::int64_t x, std::int64_t y) = 0;
};

struct OverlaySummary {
  bool lmq = false;
  std::int64_t fileSize = -1;  // -1: not known

  // LMK records by type.
  std::uint64_t areaRecords = 0;
  std::uint64_t pointRecords = 0;     // type 2
  std::uint64_t extendedRecords = 0;  // type 3
  // LMQ records by type.
  std::uint64_t point4Records = 0;  // type 1, 1e-4 degree
  std::uint64_t point5Records = 0;  // type 11, 1e-5 degree
  std::uint64_t otherRecords = 0;   // types 2 to 10 and 12 to 15
  // Both formats.
  std::uint64_t deletedRecords = 0;
  std::uint64_t deletedBytes = 0;
  std::uint64_t points = 0;

  // The area tree (LMK). Depth counts the root as 1; a leaf is an area that
  // holds point records.
  int depth = 0;
  std::uint64_t leaves = 0;
  std::uint64_t largestLeaf = 0;
  bool hasRoot = false;  // the first top-level area
  BoundingBox rootBox;

  // The points' own bounds in units of 1e-5 degree, both ends inclusive.
  UnitBox pointBounds;  // meaningful when points > 0

  // Set when the file could not be read whole: the figures above are those
  // of the records that could be read.
  Error error;
  // How the LMK records were read: by the nesting of the areas' sizes, or,
  // where that stopped early, area heads alone as LmkText reads them.
  LmkReadMode mode = LmkReadMode::kStrict;

  std::uint64_t records() const {
    return areaRecords + pointRecords + extendedRecords + point4Records + point5Records + otherRecords +
           deletedRecords;
  }
};

// Reads the overlay in `source` from its start, as far as its records can
// be read: an LMK file first by the nesting of its areas; when a fault stops
// that early (a file cut short makes its root reach past the end), once more
// as LmkText reads it, and the reading that got further gives the figures.
OverlaySummary SummarizeOverlay(ByteSource* source, bool lmq);

// One pass over the records in the given mode, telling `visitor` (may be
// null) of every area and point; SummarizeOverlay's figures come from the
// pass with summary.mode.
OverlaySummary WalkOverlay(ByteSource* source, bool lmq, LmkReadMode mode, OverlayVisitor* visitor);

// Whether a strict reading that stopped at `strict` is worth a second,
// lenient one: the file broke the nesting (it did not fail to be read).
bool WorthReadingLeniently(const Error& strict);

// The fault that stands when a lenient reading followed a strict one that
// stopped at `strict`: the lenient reading's, where it got further; else the
// strict one, which the lenient reading may not see at all.
Error FurtherFault(const Error& strict, const Error& lenient);

// The union of the root box and the points' bounds, as a half-open box;
// false when the overlay has neither.
bool OverlayExtent(const OverlaySummary& summary, UnitBox* extent);

}  // namespace lmk

#endif  // LMK_INFO_OVERLAY_SUMMARY_H_
