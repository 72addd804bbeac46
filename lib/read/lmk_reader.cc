#include "lmk/lmk_reader.h"

#include <cstring>
#include <new>
#include <string>

#include "lib/io/byte_order.h"
#include "lib/read/lenient_record.h"

namespace lmk {

namespace {

std::int64_t MinimumSize(std::uint8_t type) {
  switch (type) {
    case kLmkDeleted:
      return kLmkHeadSize;
    case kLmkArea:
      return kLmkAreaHeadSize;
    case kLmkPoint:
      return 14;
    default:
      return 16;
  }
}

// The strings of a point body start at byte 8. Each ends at its zero byte or
// at the end of the body; one that would start at or past the end is empty.
class BodyStrings {
 public:
  BodyStrings(const unsigned char* body, std::size_t length)
      : body_(reinterpret_cast<const char*>(body)), length_(length), next_(8) {}

  std::string_view Next() {
    if (next_ >= length_) return std::string_view();
    const char* start = body_ + next_;
    std::size_t room = length_ - next_;
    const void* zero = std::memchr(start, 0, room);
    std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - start) : room;
    next_ += n + 1;
    return std::string_view(start, n);
  }

 private:
  const char* body_;
  std::size_t length_;
  std::size_t next_;
};

std::string Num(std::int64_t v) { return std::to_string(v); }

// Clears what a record of the last call may have left.
void ClearFields(LmkRecord* record) {
  record->box = BoundingBox();
  record->x = 0;
  record->y = 0;
  record->name = std::string_view();
  record->second = std::string_view();
  record->third = std::string_view();
}

}  // namespace

LenientHead ReadLenientHead(const unsigned char* head, std::size_t got) {
  LenientHead h;
  std::uint8_t type = head[0];
  if (type == kLmkArea) {
    h.length = kLmkAreaHeadSize;
    return h;
  }
  if (got < static_cast<std::size_t>(kLmkHeadSize)) {
    h.fault = ErrorKind::kEndInSize;
    return h;
  }
  h.size = ReadLe32(head + 1);
  if (type == kLmkPoint && h.size < 14) {
    h.fault = ErrorKind::kShortPoint;
  } else if (type == kLmkExtendedPoint && h.size < 16) {
    h.fault = ErrorKind::kShortExtended;
  } else if (static_cast<std::int64_t>(h.size) - kLmkHeadSize > kLenientMaxBody) {
    h.fault = ErrorKind::kRecordTooLarge;
  }
  std::int64_t body = static_cast<std::int64_t>(h.size) - kLmkHeadSize;
  h.length = kLmkHeadSize + (body > 0 ? body : 0);
  return h;
}

void DecodePointBody(std::uint8_t type, const unsigned char* body, std::size_t length, LmkRecord* record,
                     bool withStrings) {
  if (length < 8) return;
  record->x = ReadLe32(body);
  record->y = ReadLe32(body + 4);
  if (!withStrings) return;
  BodyStrings strings(body, length);
  record->name = strings.Next();
  if (type == kLmkExtendedPoint) {
    record->second = strings.Next();
    record->third = strings.Next();
  }
}

LmkReader::LmkReader(ByteSource* source, LmkReadMode mode) : source_(source), mode_(mode) {}

bool LmkReader::Fail(ErrorKind kind, std::int64_t offset, std::string reason) {
  error_ = {kind, offset, std::move(reason)};
  return false;
}

// A read came back short: a failure of the source, or the end of the data,
// which is a fault of kind `endKind`.
bool LmkReader::FailRead(std::int64_t offset, ErrorKind endKind, const char* what) {
  if (source_->readError())
    return Fail(ErrorKind::kRead, offset, std::string("cannot read ") + what);
  return Fail(endKind, offset, std::string("the data ends inside ") + what);
}

std::size_t LmkReader::Take(void* data, std::size_t n) {
  std::size_t got = source_->Read(data, n);
  bytesRead_ += static_cast<std::int64_t>(got);
  return got;
}

bool LmkReader::Next(LmkRecord* record) {
  if (error_) return false;
  lastWasArea_ = false;
  try {
    return mode_ == LmkReadMode::kStrict ? NextStrict(record) : NextLenient(record);
  } catch (const std::bad_alloc&) {
    return Fail(ErrorKind::kOutOfMemory, position_, "not enough memory for a record");
  }
}

// Reads `length` body bytes behind the head and decodes a point's fields.
bool LmkReader::ReadBody(LmkRecord* record, std::size_t length) {
  // Two zero bytes behind the body end a string that lacks its own.
  if (body_.size() < length + 2) body_.resize(length + 2);
  if (Take(body_.data(), length) != length) {
    return FailRead(record->offset, ErrorKind::kEndInRecord, "a record's body");
  }
  body_[length] = 0;
  body_[length + 1] = 0;
  if (record->IsPoint()) DecodePointBody(record->type, body_.data(), length, record, strings_);
  return true;
}

bool LmkReader::NextLenient(LmkRecord* record) {
  ClearFields(record);
  const std::int64_t at = position_;
  record->offset = at;
  while (!areas_.empty() && at >= areas_.back().end) areas_.pop_back();
  record->depth = static_cast<int>(areas_.size());

  // The type and the size field in one read: a short read tells which of the
  // two the data ended in.
  unsigned char head[kLmkAreaHeadSize];
  std::size_t got = Take(head, kLmkHeadSize);
  if (got == 0) {
    if (source_->readError()) return Fail(ErrorKind::kRead, at, "cannot read a record's type");
    return false;  // the end of the data
  }
  record->type = head[0];
  if (record->type == kLmkArea) {
    // The head is the whole record here: what the area holds follows in turn.
    if (got < kLmkHeadSize || Take(head + 5, 16) != 16) {
      return FailRead(at, ErrorKind::kEndInRecord, "an area's head");
    }
    record->size = ReadLe32(head + 1);
    record->box = {ReadLe32(head + 5), ReadLe32(head + 9), ReadLe32(head + 13),
                   ReadLe32(head + 17)};
    position_ = at + kLmkAreaHeadSize;
    if (record->size >= kLmkAreaHeadSize) areas_.push_back({at, at + record->size});
    lastWasArea_ = true;
    lastAreaEnd_ = at + (record->size >= kLmkAreaHeadSize ? record->size : kLmkAreaHeadSize);
    return true;
  }
  LenientHead h = ReadLenientHead(head, got);
  if (h.fault == ErrorKind::kEndInSize) return FailRead(at, ErrorKind::kEndInSize, "a record's size field");
  record->size = h.size;
  const std::int64_t size = record->size;
  if (h.fault == ErrorKind::kShortPoint) {
    return Fail(ErrorKind::kShortPoint, at, "point record of " + Num(size) + " bytes, below 14");
  }
  if (h.fault == ErrorKind::kShortExtended) {
    return Fail(ErrorKind::kShortExtended, at,
                "extended point record of " + Num(size) + " bytes, below 16");
  }
  if (h.fault == ErrorKind::kRecordTooLarge) {
    return Fail(ErrorKind::kRecordTooLarge, at,
                "record of " + Num(size) + " bytes, above the 4,101 this reader takes");
  }
  const std::int64_t bodyLength = h.length - kLmkHeadSize;
  position_ = at + kLmkHeadSize;
  if (bodyLength > 0) {
    if (!ReadBody(record, static_cast<std::size_t>(bodyLength))) return false;
    position_ += bodyLength;
  }
  if (record->type > kLmkExtendedPoint) {
    return Fail(ErrorKind::kUnknownType, at, "unknown record type " + Num(record->type));
  }
  return true;
}

bool LmkReader::NextStrict(LmkRecord* record) {
  ClearFields(record);
  if (sourceSize_ < 0) {
    sourceSize_ = source_->Size();
    if (sourceSize_ < 0) return Fail(ErrorKind::kSeek, 0, "the length of the data cannot be told");
  }
  const std::int64_t at = position_;
  while (!areas_.empty() && at == areas_.back().end) areas_.pop_back();
  const std::int64_t limit = areas_.empty() ? sourceSize_ : areas_.back().end;
  if (at >= limit) return false;  // the end of the data
  record->offset = at;
  record->depth = static_cast<int>(areas_.size());
  const std::int64_t room = limit - at;
  if (room < kLmkHeadSize) {
    if (areas_.empty()) {
      return Fail(
          ErrorKind::kEndInSize, at,
          "the file ends " + Num(room) + " bytes after the last record, inside a record head");
    }
    const OpenArea& area = areas_.back();
    return Fail(ErrorKind::kAreaSizeMismatch, area.offset,
                "area of " + Num(area.end - area.offset) + " bytes ends in " + Num(room) +
                    " bytes at offset " + Num(at) + ", too few for a record head");
  }
  unsigned char head[kLmkAreaHeadSize];
  if (Take(head, kLmkHeadSize) != kLmkHeadSize) {
    return FailRead(at, ErrorKind::kEndInSize, "a record's head");
  }
  record->type = head[0];
  record->size = ReadLe32(head + 1);
  const std::int64_t size = record->size;
  if (record->type > kLmkExtendedPoint) {
    return Fail(ErrorKind::kUnknownType, at, "unknown record type " + Num(record->type));
  }
  const std::int64_t minimum = MinimumSize(record->type);
  if (size < minimum) {
    ErrorKind kind = record->type == kLmkPoint           ? ErrorKind::kShortPoint
                     : record->type == kLmkExtendedPoint ? ErrorKind::kShortExtended
                                                         : ErrorKind::kSizeTooSmall;
    return Fail(kind, at,
                "record of type " + Num(record->type) + " has size " + Num(size) +
                    ", below its smallest size " + Num(minimum));
  }
  if (size > room) {
    return Fail(ErrorKind::kBeyondParent, at,
                "record of " + Num(size) + " bytes reaches past the end of " +
                    (areas_.empty() ? std::string("the file")
                                    : "its area at offset " + Num(areas_.back().offset)) +
                    " at offset " + Num(limit));
  }
  switch (record->type) {
    case kLmkArea:
      if (Take(head + 5, 16) != 16) return FailRead(at, ErrorKind::kEndInRecord, "an area's head");
      record->box = {ReadLe32(head + 5), ReadLe32(head + 9), ReadLe32(head + 13),
                     ReadLe32(head + 17)};
      areas_.push_back({at, at + size});
      position_ = at + kLmkAreaHeadSize;
      lastWasArea_ = true;
      lastAreaEnd_ = at + size;
      return true;
    case kLmkDeleted:
      // Nothing in it is needed.
      position_ = at + size;
      if (size > kLmkHeadSize && !source_->Seek(static_cast<std::uint64_t>(position_))) {
        return Fail(ErrorKind::kSeek, at, "cannot pass over a deleted record");
      }
      return true;
    default:
      if (!ReadBody(record, static_cast<std::size_t>(size - kLmkHeadSize))) return false;
      position_ = at + size;
      return true;
  }
}

bool LmkReader::SkipArea() {
  if (error_) return false;
  if (!lastWasArea_) return Fail(ErrorKind::kInvalidArgument, position_, "no area to pass over");
  lastWasArea_ = false;
  if (!areas_.empty() && areas_.back().end == lastAreaEnd_) areas_.pop_back();
  position_ = lastAreaEnd_;
  if (!source_->Seek(static_cast<std::uint64_t>(position_))) {
    return Fail(ErrorKind::kSeek, position_, "cannot pass over an area");
  }
  return true;
}

bool LmkReader::ReadAt(std::int64_t offset, LmkRecord* record) {
  if (error_) return false;
  areas_.clear();
  if (offset < 0 || !source_->Seek(static_cast<std::uint64_t>(offset))) {
    return Fail(ErrorKind::kSeek, offset, "cannot move to the record");
  }
  position_ = offset;
  if (!Next(record)) {
    if (!error_) Fail(ErrorKind::kEndInRecord, offset, "no record at this offset");
    return false;
  }
  return true;
}

}  // namespace lmk
