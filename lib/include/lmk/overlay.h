// The points of an overlay file of either format, in file order, by one
// walk: LMK read flat, as LmkText reads it (every area its head alone, the
// lenient reading of lmk_reader.h), and the point records of LMQ (types 1
// and 11). The caller says which format the file is in.
//
//   lmk::OverlayPoints points = lmk::OpenOverlay(file, lmk::OverlayKind::kLmk);
//   for (const lmk::OverlayPoint& p : points) use(p.longitude(), p.latitude(), p.name);
//   if (points.error()) return fail(points.error());
//
// The walk reads the source from offset 0 with a reader of its own. It ends
// at the end of the data or at the first fault: for LMK the faults of the
// lenient reading (kEndInSize, kShortPoint, kShortExtended, kRecordTooLarge,
// kEndInRecord, kUnknownType), for LMQ a record cut short by the end of the
// file (kEndInRecord); for both a failed read. The points before the fault
// are those LmkText writes lines for before it stops.
#ifndef LMK_OVERLAY_H_
#define LMK_OVERLAY_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "lmk/byte_source.h"
#include "lmk/error.h"
#include "lmk/lmk_reader.h"
#include "lmk/lmq_reader.h"
#include "lmk/overlay_kind.h"
#include "lmk/point_line.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

struct LMK_API OverlayPoint {
  std::int64_t offset = 0;  // of the point's record
  int type = 0;             // the record's type: LMK 2 or 3, LMQ 1 or 11
  // As stored, in `unit`: 1e-5 degree for LMK and LMQ type 11, 1e-4 degree
  // for LMQ type 1.
  std::int32_t x = 0;
  std::int32_t y = 0;
  CoordinateUnit unit = CoordinateUnit::kUnit1e5;
  // Each to its zero byte or its record's end; second and third only in an
  // LMK type 3 record. Valid until the walk's next step.
  std::string_view name;
  std::string_view second;
  std::string_view third;

  double longitude() const { return x / unitsPerDegree(); }
  double latitude() const { return y / unitsPerDegree(); }
  double unitsPerDegree() const { return unit == CoordinateUnit::kUnit1e4 ? 10000.0 : 100000.0; }
};

class LMK_API OverlayPoints {
 public:
  // Steps the walk on; for range-for.
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = OverlayPoint;
    using difference_type = std::ptrdiff_t;
    using pointer = const OverlayPoint*;
    using reference = const OverlayPoint&;

    const OverlayPoint& operator*() const { return walk_->point_; }
    const OverlayPoint* operator->() const { return &walk_->point_; }
    Iterator& operator++() {
      walk_->Step();
      return *this;
    }
    bool operator==(const Iterator& other) const { return done() == other.done(); }
    bool operator!=(const Iterator& other) const { return done() != other.done(); }

   private:
    friend class OverlayPoints;
    explicit Iterator(OverlayPoints* walk) : walk_(walk) {}
    bool done() const { return walk_ == nullptr || walk_->done_; }

    OverlayPoints* walk_;
  };

  OverlayPoints(ByteSource& source, OverlayKind kind);
  OverlayPoints(OverlayPoints&&) noexcept = default;
  OverlayPoints& operator=(OverlayPoints&&) noexcept = default;
  OverlayPoints(const OverlayPoints&) = delete;
  OverlayPoints& operator=(const OverlayPoints&) = delete;

  // The walk at its first point; a walk goes once.
  Iterator begin();
  Iterator end() { return Iterator(nullptr); }

  // The walk by hand: true with point() the next point, false at the end,
  // an Error at a fault.
  [[nodiscard]] Result<bool> Next();
  const OverlayPoint& point() const { return point_; }

  // The fault that ended the walk; none at the end of the data.
  const Error& error() const { return error_; }
  // Bytes taken from the source so far.
  std::int64_t bytesRead() const;
  OverlayKind kind() const { return kind_; }

 private:
  void Step();
  bool NextLmk();
  bool NextLmq();

  OverlayKind kind_;
  LmkReader lmk_;
  LmqReader lmq_;
  OverlayPoint point_;
  Error error_;
  bool started_ = false;
  bool done_ = false;
};

// The points of `source`, which must outlive the walk.
[[nodiscard]] LMK_API OverlayPoints OpenOverlay(ByteSource& source, OverlayKind kind);

LMK_END_NAMESPACE

#endif  // LMK_OVERLAY_H_
