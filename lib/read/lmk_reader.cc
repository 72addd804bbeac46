#include "lmk/lmk_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "lib/io/byte_order.h"
#include "lib/io/byte_source_window.h"
#include "lib/read/lenient_record.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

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

namespace {

// The point record of `length` bytes at `p`. Without its strings only the
// coordinates are wanted: read here, with no call per record.
void DecodePoint(const unsigned char* p, std::size_t length, bool strings, LmkRecord* record) {
  if (strings) {
    DecodePointBody(record->type, p + kLmkHeadSize, length - kLmkHeadSize, record, true);
  } else if (length >= static_cast<std::size_t>(kLmkPointFixedSize)) {
    record->x = ReadLe32(p + kLmkHeadSize);
    record->y = ReadLe32(p + kLmkHeadSize + 4);
  }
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

LmkReader::~LmkReader() = default;
LmkReader::LmkReader(LmkReader&& other) noexcept = default;
LmkReader& LmkReader::operator=(LmkReader&& other) noexcept = default;

bool LmkReader::Fail(ErrorKind kind, std::int64_t offset, std::string reason) {
  error_ = {kind, offset, std::move(reason)};
  return false;
}

// The source failed while the record at `offset` was read: its kind (a read
// error, a stream asked to go back, no memory) at the record, in its words.
bool LmkReader::FailRead(const Error& read, std::int64_t offset, const char* what) {
  return Fail(read.kind, offset, std::string("cannot read ") + what + ": " + read.reason);
}

// Makes the window hold `need` bytes at `at`, fewer only where the data ends.
bool LmkReader::Bytes(std::int64_t at, std::size_t need, const unsigned char** data, std::size_t* held) {
  const std::uint64_t offset = static_cast<std::uint64_t>(at);
  if (const unsigned char* found = window_->Find(offset, need, held)) {
    *data = found;
    return true;
  }
  if (Error e = window_->FillAhead(offset, need, data, held)) return FailRead(e, at, "a record");
  return true;
}

Result<bool> LmkReader::Next(LmkRecord* record) {
  if (error_) return error_;
  lastWasArea_ = false;
  try {
    if (!window_) window_ = std::make_unique<SourceWindow>(source_);
    if (mode_ == LmkReadMode::kStrict ? NextStrict(record) : NextLenient(record)) return true;
  } catch (const std::bad_alloc&) {
    Fail(ErrorKind::kOutOfMemory, position_, "not enough memory for a record");
  }
  if (error_) return error_;
  return false;
}

bool LmkReader::NextLenient(LmkRecord* record) {
  ClearFields(record);
  const std::int64_t at = position_;
  record->offset = at;
  while (!areas_.empty() && at >= areas_.back().end) areas_.pop_back();
  record->depth = static_cast<int>(areas_.size());

  // The type and the size field, or an area's whole head, at once: what is
  // held of them tells which of them the data ended in.
  const unsigned char* p = nullptr;
  std::size_t held = 0;
  if (!Bytes(at, kLmkAreaHeadSize, &p, &held)) return false;
  if (held == 0) return false;  // the end of the data
  record->type = p[0];
  if (record->type == kLmkArea) {
    // The head is the whole record here: what the area holds follows in turn.
    bytesRead_ += static_cast<std::int64_t>(std::min<std::size_t>(held, kLmkAreaHeadSize));
    if (held < static_cast<std::size_t>(kLmkAreaHeadSize)) {
      return Fail(ErrorKind::kEndInRecord, at, "the data ends inside an area's head");
    }
    record->size = ReadLe32(p + 1);
    record->box = {ReadLe32(p + 5), ReadLe32(p + 9), ReadLe32(p + 13), ReadLe32(p + 17)};
    position_ = at + kLmkAreaHeadSize;
    if (record->size >= kLmkAreaHeadSize) areas_.push_back({at, at + record->size});
    lastWasArea_ = true;
    lastAreaEnd_ = at + (record->size >= kLmkAreaHeadSize ? record->size : kLmkAreaHeadSize);
    return true;
  }
  LenientHead h = ReadLenientHead(p, std::min<std::size_t>(held, kLmkHeadSize));
  bytesRead_ += static_cast<std::int64_t>(std::min<std::size_t>(held, kLmkHeadSize));
  if (h.fault == ErrorKind::kEndInSize) {
    return Fail(ErrorKind::kEndInSize, at, "the data ends inside a record's size field");
  }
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
  const std::size_t length = static_cast<std::size_t>(h.length);
  if (length > kLmkHeadSize) {
    if (held < length && !Bytes(at, length, &p, &held)) return false;
    bytesRead_ += static_cast<std::int64_t>(std::min(held, length) - kLmkHeadSize);
    if (held < length) return Fail(ErrorKind::kEndInRecord, at, "the data ends inside a record's body");
    if (record->IsPoint()) DecodePoint(p, length, strings_, record);
  }
  position_ = at + h.length;
  if (record->type > kLmkExtendedPoint) {
    return Fail(ErrorKind::kUnknownType, at, "unknown record type " + Num(record->type));
  }
  return true;
}

// The data ended (a stream's end, or a file that became shorter) where the
// record at `at` needed more than the `held` bytes there.
bool LmkReader::DataEnded(std::int64_t at, std::size_t held) {
  const std::int64_t end = window_->end() >= 0 ? window_->end() : at + static_cast<std::int64_t>(held);
  if (topEnd_ > end) {
    return Fail(ErrorKind::kBeyondParent, topOffset_,
                "record of " + Num(topEnd_ - topOffset_) + " bytes reaches past the end of the file at offset " +
                    Num(end));
  }
  if (held == 0) return false;  // the end of the data, after the last record
  return Fail(ErrorKind::kEndInSize, at,
              "the file ends " + Num(static_cast<std::int64_t>(held)) +
                  " bytes after the last record, inside a record head");
}

bool LmkReader::NextStrict(LmkRecord* record) {
  ClearFields(record);
  if (sourceSize_ == -2) sourceSize_ = source_->Size();
  const std::int64_t at = position_;
  while (!areas_.empty() && at == areas_.back().end) areas_.pop_back();
  const bool topLevel = areas_.empty();
  // A stream's top level ends where its data does, which is found there.
  const std::int64_t limit = topLevel ? sourceSize_ : areas_.back().end;
  if (limit >= 0 && at >= limit) return false;  // the end of the data
  record->offset = at;
  record->depth = static_cast<int>(areas_.size());
  const std::int64_t room = limit >= 0 ? limit - at : std::numeric_limits<std::int64_t>::max();
  if (room < kLmkHeadSize) {
    if (topLevel) {
      return Fail(
          ErrorKind::kEndInSize, at,
          "the file ends " + Num(room) + " bytes after the last record, inside a record head");
    }
    const OpenArea& area = areas_.back();
    return Fail(ErrorKind::kAreaSizeMismatch, area.offset,
                "area of " + Num(area.end - area.offset) + " bytes ends in " + Num(room) +
                    " bytes at offset " + Num(at) + ", too few for a record head");
  }
  // The head of any record at once: type, size and, for an area, its box.
  const std::size_t need = room < kLmkAreaHeadSize ? static_cast<std::size_t>(room) : kLmkAreaHeadSize;
  const unsigned char* p = nullptr;
  std::size_t held = 0;
  // Most heads lie in the window already: found here, without a call.
  p = window_->Find(static_cast<std::uint64_t>(at), need, &held);
  if (p == nullptr && !Bytes(at, need, &p, &held)) return false;
  bytesRead_ += static_cast<std::int64_t>(std::min<std::size_t>(held, kLmkHeadSize));
  if (held < static_cast<std::size_t>(kLmkHeadSize)) return DataEnded(at, held);
  record->type = p[0];
  record->size = ReadLe32(p + 1);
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
                    (topLevel ? std::string("the file")
                              : "its area at offset " + Num(areas_.back().offset)) +
                    " at offset " + Num(limit));
  }
  if (topLevel) {
    topOffset_ = at;
    topEnd_ = at + size;
  }
  switch (record->type) {
    case kLmkArea:
      bytesRead_ += static_cast<std::int64_t>(std::min<std::size_t>(held, kLmkAreaHeadSize) - kLmkHeadSize);
      if (held < static_cast<std::size_t>(kLmkAreaHeadSize)) return DataEnded(at, held);
      record->box = {ReadLe32(p + 5), ReadLe32(p + 9), ReadLe32(p + 13), ReadLe32(p + 17)};
      areas_.push_back({at, at + size});
      position_ = at + kLmkAreaHeadSize;
      lastWasArea_ = true;
      lastAreaEnd_ = at + size;
      return true;
    case kLmkDeleted:
      // Nothing in it is needed: the next record is read where it begins.
      position_ = at + size;
      return true;
    default: {
      const std::size_t length = static_cast<std::size_t>(size);
      if (held < length && !Bytes(at, length, &p, &held)) return false;
      bytesRead_ += static_cast<std::int64_t>(std::min(held, length) - kLmkHeadSize);
      if (held < length) return DataEnded(at, held);
      DecodePoint(p, length, strings_, record);
      position_ = at + size;
      return true;
    }
  }
}

Error LmkReader::SkipArea() {
  if (error_) return error_;
  if (!lastWasArea_) {
    Fail(ErrorKind::kInvalidArgument, position_, "no area to pass over");
    return error_;
  }
  lastWasArea_ = false;
  if (!areas_.empty() && areas_.back().end == lastAreaEnd_) areas_.pop_back();
  // No read: the next record is found in the buffer, or read where it is.
  position_ = lastAreaEnd_;
  return Error();
}

Error LmkReader::ReadAt(std::int64_t offset, LmkRecord* record) {
  if (error_) return error_;
  areas_.clear();
  topEnd_ = 0;
  if (offset < 0) {
    Fail(ErrorKind::kSeek, offset, "cannot move to the record");
    return error_;
  }
  position_ = offset;
  Result<bool> next = Next(record);
  if (!next.ok()) return next.error();
  if (!*next) {
    Fail(ErrorKind::kEndInRecord, offset, "no record at this offset");
    return error_;
  }
  return Error();
}

LMK_END_NAMESPACE
