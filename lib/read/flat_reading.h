// What the flat reading of an overlay (lmk/overlay.h) makes of a record,
// shared by the walk, the point locator and the GDAL driver's cursor, so
// that all three give the same point for the same record and end at the
// same fault.
#ifndef LMK_LIB_READ_FLAT_READING_H_
#define LMK_LIB_READ_FLAT_READING_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "lmk/error.h"
#include "lmk/lmk_reader.h"
#include "lmk/lmq_reader.h"
#include "lmk/overlay.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// The point of an LMK point record (type 2 or 3).
inline OverlayPoint OverlayPointOf(const LmkRecord& r) {
  OverlayPoint point;
  point.offset = r.offset;
  point.type = r.type;
  point.x = r.x;
  point.y = r.y;
  point.unit = CoordinateUnit::kUnit1e5;
  point.name = r.name;
  point.second = r.second;
  point.third = r.third;
  return point;
}

// The point of an LMQ point record (type 1 or 11). A body too short for
// both coordinates still gives a point, as it gives a line in LmkText: its
// missing bytes read as zero.
inline OverlayPoint OverlayPointOf(const LmqRecord& r) {
  LmqPoint p = DecodeLmqPoint(r);
  OverlayPoint point;
  point.offset = static_cast<std::int64_t>(r.offset);
  point.type = r.type;
  point.x = p.x;
  point.y = p.y;
  point.unit = r.type == kLmqPoint4 ? CoordinateUnit::kUnit1e4 : CoordinateUnit::kUnit1e5;
  point.name = std::string_view(p.name, p.nameLength);
  return point;
}

inline bool IsLmqPoint(int type) { return type == kLmqPoint4 || type == kLmqPoint5; }

// The fault that ends the reading of an LMQ file whose data ends inside the
// record at `start`, `dataEnd` being where the data ends.
inline Error LmqCutShort(std::uint64_t start, std::uint64_t dataEnd) {
  return {ErrorKind::kEndInRecord, static_cast<std::int64_t>(start),
          "the file ends inside this record, " + std::to_string(dataEnd - start) + " bytes after its start"};
}

// A failed read, a stream asked to go back, or no memory: a failure of the
// source, after which nothing is known of the file, unlike a fault of its
// bytes.
inline bool IsSourceFailure(const Error& e) {
  return e.kind == ErrorKind::kOpen || e.kind == ErrorKind::kRead || e.kind == ErrorKind::kSeek ||
         e.kind == ErrorKind::kOutOfMemory || e.kind == ErrorKind::kInvalidArgument;
}

LMK_END_NAMESPACE

#endif  // LMK_LIB_READ_FLAT_READING_H_
