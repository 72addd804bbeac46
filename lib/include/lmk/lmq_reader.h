// Reads the records of an LMQ overlay file: a 2-byte head (type in the low
// four bits of the first byte, a 12-bit body length) and the body.
//
//   lmk::LmqReader reader(&source);
//   lmk::LmqRecord record;
//   while (reader.Next(&record)) {
//     if (record.type == lmk::kLmqPoint4 || record.type == lmk::kLmqPoint5) {
//       lmk::LmqPoint p = lmk::DecodeLmqPoint(record);   // x, y in the record's unit
//     }
//   }
//   if (reader.error()) ...;   // a read error, not the end of the data
#ifndef LMK_LMQ_READER_H_
#define LMK_LMQ_READER_H_

#include <cstddef>
#include <cstdint>

#include "lmk/byte_source.h"
#include "lmk/error.h"

namespace lmk {

constexpr int kLmqDeleted = 0;
constexpr int kLmqPoint4 = 1;    // coordinates in 1e-4 degree
constexpr int kLmqPoint5 = 11;   // coordinates in 1e-5 degree
constexpr int kLmqMaxBody = 4095;

struct LmqRecord {
  std::uint64_t offset = 0;  // offset of the record head in the file
  int type = 0;
  int bodyLength = 0;
  // bodyLength bytes, followed by two zero bytes; valid until the next call.
  const unsigned char* body = nullptr;
};

// The fields of a point body (types 1 and 11). Coordinate bytes beyond the
// body read as zero; the name ends at its zero byte or at the end of the body.
struct LmqPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  const char* name = "";
  std::size_t nameLength = 0;
};

class LmqReader {
 public:
  explicit LmqReader(ByteSource* in) : in_(in) {}

  // The next whole record; false when the data has ended (the file ends
  // inside a head or a body, or right after the last record) or a read
  // failed (error() tells).
  bool Next(LmqRecord* record);

  const Error& error() const { return error_; }
  // Offset of the next record; once Next has returned false, where the data
  // ended: short of the source's size when the last record was cut short.
  std::uint64_t position() const { return offset_; }

 private:
  ByteSource* in_;
  Error error_;
  std::uint64_t offset_ = 0;
  unsigned char body_[kLmqMaxBody + 2 + 8] = {};
};

LmqPoint DecodeLmqPoint(const LmqRecord& record);

}  // namespace lmk

#endif  // LMK_LMQ_READER_H_
