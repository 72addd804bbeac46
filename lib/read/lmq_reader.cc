/*
 * Reads length-prefixed records one after another through a look-ahead window and decodes a
 * record's body into two coordinates and a name. Next steps its offset past each whole record;
 * once it meets a failed read or the end of the data, it keeps that outcome and returns it on
 * every later call. A record's body and a point's name are pointers into borrowed bytes, not
 * copies.
 */
#include "lmk/lmq_reader.h"

#include <cstring>
#include <new>
#include <string>

#include "lib/io/byte_order.h"
#include "lib/io/byte_source_window.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

LmqReader::LmqReader(ByteSource* source, std::uint64_t start) : source_(source), offset_(start) {}

LmqReader::~LmqReader() = default;
LmqReader::LmqReader(LmqReader&& other) noexcept = default;
LmqReader& LmqReader::operator=(LmqReader&& other) noexcept = default;

std::int64_t LmqReader::bytesRead() const { return window_ ? window_->bytesRead() : 0; }

Result<bool> LmqReader::Next(LmqRecord* record) {
  if (error_) return error_;
  if (ended_) return false;
  try {
    if (!window_) window_ = std::make_unique<SourceWindow>(source_);
  } catch (const std::bad_alloc&) {
    error_ = {ErrorKind::kOutOfMemory, static_cast<std::int64_t>(offset_), "not enough memory for a record"};
    return error_;
  }
  // The head and, once it tells the body's length, the whole record.
  const unsigned char* p = nullptr;
  std::size_t held = 0;
  Error e = window_->FillAhead(offset_, 2, &p, &held);
  if (!e && held >= 2) {
    // The first byte's upper four bits are the high part of the length, its lower four the type:
    // 0x31 0x10 gives 3 * 256 + 16 = 784 and type 1, and no body exceeds 4095 bytes.
    const std::size_t length = static_cast<std::size_t>((p[0] >> 4) * 256 + p[1]);
    if (held < 2 + length) e = window_->FillAhead(offset_, 2 + length, &p, &held);
    if (!e && held >= 2 + length) {
      record->offset = offset_;
      record->type = p[0] & 0x0F;
      record->bodyLength = static_cast<int>(length);
      record->body = p + 2;
      offset_ += 2 + length;
      return true;
    }
  }
  if (e) {
    error_ = {e.kind, static_cast<std::int64_t>(offset_),
              "the file could not be read at the record at this offset: " + e.reason};
    return error_;
  }
  ended_ = true;
  // No bytes left means the data ended between records; any left belong to an unfinished one. The
  // offset stays at that record's start: with 5 bytes left at offset 3, dataEnd_ is 8.
  cutShort_ = held > 0;
  dataEnd_ = offset_ + held;
  return false;
}

LmqPoint DecodeLmqPoint(const LmqRecord& record) {
  LmqPoint point;
  // A record made by hand may have no body at all: nothing to decode then.
  const int length = record.body != nullptr && record.bodyLength > 0 ? record.bodyLength : 0;
  if (length >= 8) {
    point.x = ReadLe32(record.body);
    point.y = ReadLe32(record.body + 4);
  } else if (length > 0) {
    // The coordinates' bytes that the body lacks read as zero.
    unsigned char coordinates[8] = {};
    std::memcpy(coordinates, record.body, static_cast<std::size_t>(length));
    point.x = ReadLe32(coordinates);
    point.y = ReadLe32(coordinates + 4);
  }
  if (length > 8) {
    const char* name = reinterpret_cast<const char*>(record.body + 8);
    // The name stops at its first zero byte or, lacking one, where the body ends.
    const void* zero = std::memchr(name, 0, static_cast<std::size_t>(length - 8));
    point.name = name;
    point.nameLength = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - name)
                            : static_cast<std::size_t>(length - 8);
  }
  return point;
}

LMK_END_NAMESPACE
