// Reads the records of an LMK overlay in file order.
//
//   lmk::FileSource file;
//   if (lmk::Error e = file.Open("pois.lmk")) return fail(e);
//   lmk::LmkReader reader(&file);
//   lmk::LmkRecord r;
//   while (reader.Next(&r)) {
//     if (r.type == lmk::kLmkArea && !r.box.Meets(wanted)) reader.SkipArea();
//     else if (r.IsPoint()) use(r.x, r.y, r.name, r.second, r.third);
//   }
//   if (reader.error()) return fail(reader.error());
//
// Strict mode (the default) follows the nesting by the size fields and stops
// at the first record that breaks the format: a record head cut by the end of
// the file, an unknown type, a size below the type's minimum (5, 21, 14, 16),
// a record reaching past its area or the file, an area whose size is not 21
// plus the sizes of its records.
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
#include <string_view>
#include <vector>

#include "lmk/bounding_box.h"
#include "lmk/byte_source.h"
#include "lmk/error.h"
#include "lmk/lmk_record.h"

namespace lmk {

struct LmkRecord {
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

class LmkReader {
 public:
  explicit LmkReader(ByteSource* source, LmkReadMode mode = LmkReadMode::kStrict);

  // The next record in file order; false at the end of the data (error() is
  // then empty) or at a fault (error() tells it; nothing more is read).
  bool Next(LmkRecord* record);

  // Passes over everything inside the area that Next returned last, with one
  // seek and no read: the next record is the area's next sibling. False
  // (error() set) when the last record was no area or the seek failed.
  bool SkipArea();

  // Reads the single record at `offset` (a point's offset, say) without its
  // context: depth 0. Next then goes on after it, as if it were at top level.
  bool ReadAt(std::int64_t offset, LmkRecord* record);

  // With false, point records come without their strings (name, second and
  // third stay empty), which are then not looked for: for a reader that
  // wants coordinates alone. Every record, size and fault stays the same.
  void ReadStrings(bool read) { strings_ = read; }

  const Error& error() const { return error_; }
  // Bytes taken from the source so far (seeks read nothing).
  std::int64_t bytesRead() const { return bytesRead_; }
  // Offset of the next record.
  std::int64_t position() const { return position_; }

 private:
  struct OpenArea {
    std::int64_t offset;
    std::int64_t end;
  };

  bool Fail(ErrorKind kind, std::int64_t offset, std::string reason);
  bool FailRead(std::int64_t offset, ErrorKind endKind, const char* what);
  std::size_t Take(void* data, std::size_t n);
  bool NextStrict(LmkRecord* record);
  bool NextLenient(LmkRecord* record);
  bool ReadBody(LmkRecord* record, std::size_t length);

  ByteSource* source_;
  LmkReadMode mode_;
  Error error_;
  std::int64_t position_ = 0;
  std::int64_t bytesRead_ = 0;
  std::int64_t sourceSize_ = -1;  // strict mode: where the top level ends
  std::vector<OpenArea> areas_;   // the areas around position_, outermost first
  bool strings_ = true;
  bool lastWasArea_ = false;      // whether Next returned an area last
  std::int64_t lastAreaEnd_ = 0;
  std::vector<unsigned char> body_;
};

}  // namespace lmk

#endif  // LMK_LMK_READER_H_
