// Reads the records of an LMQ overlay file: a 2-byte head (type in the low
// four bits of the first byte, a 12-bit body length) and the body.
//
//   lmk::LmqReader reader(&source);
//   lmk::LmqRecord record;
//   for (;;) {
//     lmk::Result<bool> next = reader.Next(&record);
//     if (!next.ok()) return fail(next.error());   // a read error, not the end of the data
//     if (!*next) break;
//     if (record.type == lmk::kLmqPoint4 || record.type == lmk::kLmqPoint5) {
//       lmk::LmqPoint p = lmk::DecodeLmqPoint(record);   // x, y in the record's unit
//     }
//   }
//
// A reader keeps its own read-ahead buffer and its own offset; it is for one
// thread at a time, and readers on several threads may share one source.
#ifndef LMK_LMQ_READER_H_
#define LMK_LMQ_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "lmk/byte_source.h"
#include "lmk/error.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

constexpr int kLmqDeleted = 0;
constexpr int kLmqPoint4 = 1;    // coordinates in 1e-4 degree
constexpr int kLmqPoint5 = 11;   // coordinates in 1e-5 degree
constexpr int kLmqMaxBody = 4095;

struct LMK_API LmqRecord {
  std::uint64_t offset = 0;  // offset of the record head in the file
  int type = 0;
  int bodyLength = 0;
  // The bodyLength bytes of the body, in the reader's buffer; valid until
  // its next call.
  const unsigned char* body = nullptr;
};

// The fields of a point body (types 1 and 11). Coordinate bytes beyond the
// body read as zero; the name ends at its zero byte or at the end of the body.
// DecodeLmqPoint takes any record: one without a body (a null `body`, or a
// `bodyLength` of 0 or below, as in a default LmqRecord) gives x = y = 0 and
// an empty name.
struct LMK_API LmqPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  const char* name = "";
  std::size_t nameLength = 0;
};

class SourceWindow;

class LMK_API LmqReader {
 public:
  // Reads the records from `start` on (the offset of a record head).
  explicit LmqReader(ByteSource* source, std::uint64_t start = 0);
  ~LmqReader();
  LmqReader(LmqReader&& other) noexcept;
  LmqReader& operator=(LmqReader&& other) noexcept;
  LmqReader(const LmqReader&) = delete;
  LmqReader& operator=(const LmqReader&) = delete;

  // The next whole record: true with a record; false when the data has
  // ended (right after the last record, or inside a head or a body, which
  // cutShort() then tells); an Error when the source failed (error() keeps
  // it).
  [[nodiscard]] Result<bool> Next(LmqRecord* record);

  const Error& error() const { return error_; }
  // Offset of the next record; once the data has ended, where the last whole
  // record ended.
  std::uint64_t position() const { return offset_; }
  // True once the data has ended inside a record; dataEnd() is then where.
  bool cutShort() const { return cutShort_; }
  std::uint64_t dataEnd() const { return dataEnd_; }
  // Bytes taken from the source so far, the read-ahead included.
  std::int64_t bytesRead() const;

 private:
  ByteSource* source_;
  Error error_;
  std::uint64_t offset_;
  bool ended_ = false;
  bool cutShort_ = false;
  std::uint64_t dataEnd_ = 0;
  std::unique_ptr<SourceWindow> window_;
};

LMK_API LmqPoint DecodeLmqPoint(const LmqRecord& record);

LMK_END_NAMESPACE

#endif  // LMK_LMQ_READER_H_
