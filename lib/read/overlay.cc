/*
 * Walks an overlay's records in order and hands out only the points, in one form for both kinds of
 * file. Both begin and Next go through Step, which picks the reader by kind_ and leaves either a
 * point in point_ or done_ set, where error_ tells a fault from a plain end.
 */
#include "lmk/overlay.h"

#include <string>

#include "lib/read/flat_reading.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

OverlayPoints::OverlayPoints(ByteSource& source, OverlayKind kind)
    : kind_(kind), lmk_(&source, LmkReadMode::kLenient), lmq_(&source) {}

OverlayPoints OpenOverlay(ByteSource& source, OverlayKind kind) { return OverlayPoints(source, kind); }

std::int64_t OverlayPoints::bytesRead() const {
  return kind_ == OverlayKind::kLmk ? lmk_.bytesRead() : lmq_.bytesRead();
}

OverlayPoints::Iterator OverlayPoints::begin() {
  // A second begin reads nothing: it resumes at the current point.
  if (!started_) Step();
  return Iterator(this);
}

void OverlayPoints::Step() {
  started_ = true;
  if (done_) return;
  if (!(kind_ == OverlayKind::kLmk ? NextLmk() : NextLmq())) done_ = true;
}

Result<bool> OverlayPoints::Next() {
  Step();
  if (!done_) return true;
  if (error_) return error_;
  return false;
}

bool OverlayPoints::NextLmk() {
  LmkRecord r;
  for (;;) {
    Result<bool> next = lmk_.Next(&r);
    if (!next.ok()) {
      error_ = next.error();
      return false;
    }
    if (!*next) return false;
    if (!r.IsPoint()) continue;
    point_ = OverlayPointOf(r);
    return true;
  }
}

bool OverlayPoints::NextLmq() {
  LmqRecord r;
  for (;;) {
    Result<bool> next = lmq_.Next(&r);
    if (!next.ok()) {
      error_ = next.error();
      return false;
    }
    if (!*next) {
      // The reader reports a cut record as a plain end, so it is turned into an error here.
      if (lmq_.cutShort()) {
        error_ = LmqCutShort(lmq_.position(), lmq_.dataEnd());
      }
      return false;
    }
    if (!IsLmqPoint(r.type)) continue;
    point_ = OverlayPointOf(r);
    return true;
  }
}

LMK_END_NAMESPACE
