#include "lmk/lmq_reader.h"

#include <cstring>

#include "lib/io/byte_order.h"

namespace lmk {

bool LmqReader::Next(LmqRecord* record) {
  if (error_) return false;
  unsigned char head[2];
  std::size_t got = in_->Read(head, 2);
  if (got == 2) {
    int type = head[0] & 0x0F;
    int length = (head[0] >> 4) * 256 + head[1];
    if (in_->Read(body_, static_cast<std::size_t>(length)) == static_cast<std::size_t>(length)) {
      // Zero bytes behind the body end strings and stand for missing coordinate bytes.
      std::memset(body_ + length, 0, 8);
      record->offset = offset_;
      record->type = type;
      record->bodyLength = length;
      record->body = body_;
      offset_ += 2 + static_cast<std::uint64_t>(length);
      return true;
    }
  }
  if (in_->readError()) {
    error_ = {ErrorKind::kRead, static_cast<std::int64_t>(offset_),
              "the file could not be read at the record at this offset"};
  }
  return false;
}

LmqPoint DecodeLmqPoint(const LmqRecord& record) {
  LmqPoint point;
  point.x = ReadLe32(record.body);
  point.y = ReadLe32(record.body + 4);
  if (record.bodyLength > 8) {
    const char* name = reinterpret_cast<const char*>(record.body + 8);
    const void* zero = std::memchr(name, 0, static_cast<std::size_t>(record.bodyLength - 8));
    point.name = name;
    point.nameLength = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - name)
                            : static_cast<std::size_t>(record.bodyLength - 8);
  }
  return point;
}

}  // namespace lmk
