#include "lmk/overlay.h"

#include <string>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

OverlayPoints::OverlayPoints(ByteSource& source, OverlayKind kind)
    : kind_(kind), lmk_(&source, LmkReadMode::kLenient), lmq_(&source) {}

OverlayPoints OpenOverlay(ByteSource& source, OverlayKind kind) { return OverlayPoints(source, kind); }

std::int64_t OverlayPoints::bytesRead() const {
  return kind_ == OverlayKind::kLmk ? lmk_.bytesRead() : lmq_.bytesRead();
}

OverlayPoints::Iterator OverlayPoints::begin() {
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
    point_.offset = r.offset;
    point_.type = r.type;
    point_.x = r.x;
    point_.y = r.y;
    point_.unit = CoordinateUnit::kUnit1e5;
    point_.name = r.name;
    point_.second = r.second;
    point_.third = r.third;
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
      if (lmq_.cutShort()) {
        error_ = {ErrorKind::kEndInRecord, static_cast<std::int64_t>(lmq_.position()),
                  "the file ends inside this record, " + std::to_string(lmq_.dataEnd() - lmq_.position()) +
                      " bytes after its start"};
      }
      return false;
    }
    if (r.type != kLmqPoint4 && r.type != kLmqPoint5) continue;
    // A body too short for both coordinates still gives a point, as it gives
    // a line in LmkText: its missing bytes read as zero.
    LmqPoint p = DecodeLmqPoint(r);
    point_.offset = static_cast<std::int64_t>(r.offset);
    point_.type = r.type;
    point_.x = p.x;
    point_.y = p.y;
    point_.unit = r.type == kLmqPoint4 ? CoordinateUnit::kUnit1e4 : CoordinateUnit::kUnit1e5;
    point_.name = std::string_view(p.name, p.nameLength);
    point_.second = {};
    point_.third = {};
    return true;
  }
}

LMK_END_NAMESPACE
