#include "lmk/point_locator.h"

#include <algorithm>
#include <new>
#include <string>

#include "lib/read/flat_reading.h"
#include "lmk/lmk_record.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

constexpr std::int64_t kStride = 32;

}  // namespace

PointLocator::PointLocator(ByteSource& source, OverlayKind kind) : source_(&source), kind_(kind) {}

PointLocator::~PointLocator() = default;
PointLocator::PointLocator(PointLocator&& other) noexcept = default;
PointLocator& PointLocator::operator=(PointLocator&& other) noexcept = default;

Error PointLocator::Index() {
  if (indexed_) return Error();
  marks_.clear();
  pointCount_ = 0;
  fault_ = Error();
  Error e;
  try {
    e = kind_ == OverlayKind::kLmk ? IndexLmk() : IndexLmq();
  } catch (const std::bad_alloc&) {
    e = {ErrorKind::kOutOfMemory, 0, "not enough memory for the index of the records"};
  }
  if (e) {
    marks_.clear();
    return e;
  }
  marks_.shrink_to_fit();
  indexed_ = true;
  return Error();
}

Error PointLocator::IndexLmk() {
  LmkReader reader(source_, LmkReadMode::kLenient);
  reader.ReadStrings(false);
  LmkRecord r;
  std::int64_t records = 0;
  for (;;) {
    Result<bool> next = reader.Next(&r);
    if (!next.ok()) {
      if (IsSourceFailure(next.error())) return next.error();
      // Every record before the fault is read as the walk reads it.
      fault_ = next.error();
      end_ = fault_.offset;
      return Error();
    }
    if (!*next) break;
    if (records++ % kStride == 0) marks_.push_back(r.offset);
    if (r.IsPoint()) ++pointCount_;
  }
  end_ = reader.position();
  return Error();
}

Error PointLocator::IndexLmq() {
  LmqReader reader(source_);
  LmqRecord r;
  std::int64_t records = 0;
  for (;;) {
    Result<bool> next = reader.Next(&r);
    if (!next.ok()) return next.error();
    if (!*next) break;
    if (records++ % kStride == 0) marks_.push_back(static_cast<std::int64_t>(r.offset));
    if (IsLmqPoint(r.type)) ++pointCount_;
  }
  end_ = static_cast<std::int64_t>(reader.position());
  if (reader.cutShort()) {
    fault_ = LmqCutShort(reader.position(), reader.dataEnd());
  }
  return Error();
}

Result<bool> PointLocator::ReadPointAt(std::int64_t offset, OverlayPoint* point) {
  if (Error e = Index()) return e;
  if (offset < 0 || offset >= end_ || marks_.empty()) return false;
  // The last kept record at or before the offset; the first is at 0.
  auto after = std::upper_bound(marks_.begin(), marks_.end(), offset);
  std::int64_t start = *(after - 1);
  try {
    return kind_ == OverlayKind::kLmk ? FindLmk(start, offset, point) : FindLmq(start, offset, point);
  } catch (const std::bad_alloc&) {
    return Error{ErrorKind::kOutOfMemory, offset, "not enough memory for a record"};
  }
}

Result<bool> PointLocator::FindLmk(std::int64_t start, std::int64_t offset, OverlayPoint* point) {
  // One reader for every call, so that its buffer may already hold the
  // records; a reader that met a fault reads no more and is made anew.
  if (!lmk_ || lmk_->error()) lmk_ = std::make_unique<LmkReader>(source_, LmkReadMode::kLenient);
  LmkRecord r;
  if (Error e = lmk_->ReadAt(start, &r)) return e;
  while (r.offset < offset) {
    // The offset lies inside this record; the next one may be past the
    // walk's end, where nothing is read.
    if (lmk_->position() > offset) return false;
    Result<bool> next = lmk_->Next(&r);
    // The walk read these records whole: a fault now is the source's.
    if (!next.ok()) return next.error();
    if (!*next) return false;
  }
  if (r.offset != offset || !r.IsPoint()) return false;
  *point = OverlayPointOf(r);
  return true;
}

Result<bool> PointLocator::FindLmq(std::int64_t start, std::int64_t offset, OverlayPoint* point) {
  lmq_ = std::make_unique<LmqReader>(source_, static_cast<std::uint64_t>(start));
  LmqRecord r;
  for (;;) {
    Result<bool> next = lmq_->Next(&r);
    if (!next.ok()) return next.error();
    if (!*next) return false;
    const std::int64_t at = static_cast<std::int64_t>(r.offset);
    if (at < offset) continue;
    if (at != offset || !IsLmqPoint(r.type)) return false;
    *point = OverlayPointOf(r);
    return true;
  }
}

LMK_END_NAMESPACE
