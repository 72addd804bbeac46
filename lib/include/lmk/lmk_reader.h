// Reads the records of an LMK overlay in file order.
//
//   lmk::FileSource file;
//   if (lmk::Error e = file.Open("pois.lmk")) return fail(e);
//   lmk::LmkReader reader(&file);
//   lmk::LmkRecord r;
//   for (;;) {
//     lmk::Result<bool> next = reader.Next(&r);
//     if (!next.ok()) return fail(next.error());
//     if (!*next) break;   // the end of the data
//     if (r.type == lmk::kLmkArea && !wanted.Meets(r.box)) {
//       if (lmk::Error e = reader.SkipArea()) return fail(e);
//     } else if (r.IsPoint()) {
//       use(r.x, r.y, r.name, r.second, r.third);
//     }
//   }
//
// A reader keeps its own read-ahead buffer and its own offset: it starts at
// offset 0 whatever other readers of the same source did, and reads the
// source only for bytes its buffer does not hold. Its reads grow while the
// reading goes straight on (from 128 bytes up to 64 KiB) and begin small
// again after a jump, so that a walk takes large blocks and a query that
// passes over most areas little more than it needs. A reader is for one
// thread at a time; readers on several threads may share one FileSource.
//
// Strict mode (the default) follows the nesting by the size fields and stops
// at the first record that breaks the format: a record head cut by the end of
// the file, an unknown type, a size below the type's minimum (5, 21, 14, 16),
// a record reaching past its area or the file, an area whose size is not 21
// plus the sizes of its records. On a stream, whose length is known only at
// its end, a top-level record that reaches past the end is found there.
//
// Lenient mode reads as LmkText does: every area is its 21-byte head alone
// and its size field is not interpreted, so the records inside follow as if
// at top level. For every record, in this order: the type byte (none left:
// the end); for any type but 1 the size field (cut short: kEndInSize); type 2
// below 14 bytes: kShortPoint; type 3 below 16: kShortExtended; a body (size
// - 5, or 20 for an area) above 4,096 bytes: kRecordTooLarge, whatever the
// type; the body (cut short: kEndInRecord); a type above 3: kUnknownType.
// A size of 5 or less reads no body: the next record starts after the field.
#ifndef LMK_LMK_READER_H_
#define LMK_LMK_READER_H_

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "lmk/bounding_box.h"
#include "lmk/byte_source.h"
#include "lmk/error.h"
#include "lmk/lmk_record.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

struct LMK_API LmkRecord {
  std::int64_t offset = 0;  // file offset of the record's type byte
  // Areas around the record: 0 at top level, 1 inside the root, ... (lenient
  // mode: counted from the stored sizes, meaningless where they are wrong).
  int depth = 0;
  std::uint8_t type = 0;
  std::int32_t size = 0;  // the size field as stored
  BoundingBox box;        // area records (type 1)
  std::int32_t x = 0;     // point records (types 2 and 3): longitude, 1e-5 degree
  std::int32_t y = 0;     // latitude, 1e-5 degree
  // Point records: each string ends at its zero byte or at the end of the
  // record; a type 2 record has no second or third string. They point into
  // the reader's buffer and stay valid until its next call.
  std::string_view name;
  std::string_view second;
  std::string_view third;

  bool IsPoint() const { return type == kLmkPoint || type == kLmkExtendedPoint; }
};

enum class LmkReadMode { kStrict, kLenient };

class SourceWindow;

class LMK_API LmkReader {
 public:
  explicit LmkReader(ByteSource* source, LmkReadMode mode = LmkReadMode::kStrict);
  ~LmkReader();
  LmkReader(LmkReader&& other) noexcept;
  LmkReader& operator=(LmkReader&& other) noexcept;
  LmkReader(const LmkReader&) = delete;
  LmkReader& operator=(const LmkReader&) = delete;

  // The next record in file order: true with a record, false at the end of
  // the data, an Error at a fault (error() keeps it; nothing more is read).
  [[nodiscard]] Result<bool> Next(LmkRecord* record);

  // Passes over everything inside the area that Next returned last, without
  // a read: the next record is the area's next sibling (on a stream the
  // bytes in between are read and dropped). An Error when the last record
  // was no area (kInvalidArgument), or after a fault.
  [[nodiscard]] Error SkipArea();

  // Reads the single record at `offset` (a point's offset, say) without its
  // context: depth 0. Next then goes on after it, as if it were at top level.
  // An Error at a fault, and with kEndInRecord when no record begins there.
  [[nodiscard]] Error ReadAt(std::int64_t offset, LmkRecord* record);

  // With false, point records come without their strings (name, second and
  // third stay empty), which are then not looked for: for a reader that
  // wants coordinates alone. Every record, size and fault stays the same.
  void ReadStrings(bool read) { strings_ = read; }

  // The fault that ended the reading; none before one.
  const Error& error() const { return error_; }
  // Bytes of the records read so far: their heads and the bodies that were
  // read; bytes passed over (SkipArea, a deleted record's body) and the
  // buffer's read-ahead do not count.
  std::int64_t bytesRead() const { return bytesRead_; }
  // Offset of the next record.
  std::int64_t position() const { return position_; }

 private:
  struct OpenArea {
    std::int64_t offset;
    std::int64_t end;
  };

  bool Fail(ErrorKind kind, std::int64_t offset, std::string reason);
  bool FailRead(const Error& read, std::int64_t offset, const char* what);
  bool Bytes(std::int64_t at, std::size_t need, const unsigned char** data, std::size_t* held);
  bool NextStrict(LmkRecord* record);
  bool NextLenient(LmkRecord* record);
  bool DataEnded(std::int64_t at, std::size_t held);

  ByteSource* source_;
  LmkReadMode mode_;
  Error error_;
  std::int64_t position_ = 0;
  std::int64_t bytesRead_ = 0;
  std::int64_t sourceSize_ = -2;  // strict mode: where the top level ends (-1: a stream); -2: not asked
  std::vector<OpenArea> areas_;   // the areas around position_, outermost first
  bool strings_ = true;
  bool lastWasArea_ = false;      // whether Next returned an area last
  std::int64_t lastAreaEnd_ = 0;
  std::int64_t topOffset_ = 0;    // strict mode: the last top-level record,
  std::int64_t topEnd_ = 0;       // which a stream's end may cut
  std::unique_ptr<SourceWindow> window_;
};

LMK_END_NAMESPACE

#endif  // LMK_LMK_READER_H_
