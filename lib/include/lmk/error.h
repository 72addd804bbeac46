// Errors of the library are values: a kind, the byte offset where it was
// found and a reason in words. Nothing in the library prints, exits or lets
// an exception out. Every call that can fail returns an Error or a
// Result<T>, and neither may be dropped unread ([[nodiscard]]).
//
//   if (lmk::Error e = file.Open("pois.lmk")) return fail(e.reason);
//   lmk::Result<std::int32_t> x = lmk::DegreesToUnits(4.89, lmk::Axis::kLongitude);
//   if (!x.ok()) return fail(x.error().reason);
//   use(*x);
//
//   lmk::LmkReader reader(&source);
//   lmk::LmkRecord record;
//   for (;;) {
//     lmk::Result<bool> next = reader.Next(&record);   // true, false at the end, or a fault
//     if (!next.ok()) return fail(next.error().reason);
//     if (!*next) break;
//     ...
//   }
#ifndef LMK_ERROR_H_
#define LMK_ERROR_H_

#include <cstdint>
#include <string>
#include <utility>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

enum class ErrorKind {
  kNone = 0,
  // Sources and sinks.
  kOpen,   // a file could not be opened or created
  kRead,   // a read failed (not the end of the data)
  kSeek,   // the source could not move to an offset
  kWrite,  // a write, flush or close failed
  kOutOfMemory,
  // Reading LMK records. In the lenient mode these are, one to one, the
  // faults after which LmkText ends with -11, -12, -13, -5 and -6; the
  // lenient reader finds them in that program's order (see lmk_reader.h).
  kEndInSize,       // the data ends inside a record's size field (-11)
  kShortPoint,      // a point record (type 2) below 14 bytes (-12)
  kShortExtended,   // an extended point record (type 3) below 16 bytes (-13)
  kRecordTooLarge,  // lenient mode: a body above 4,096 bytes (-5)
  kUnknownType,     // a record type above 3 (-6)
  kEndInRecord,     // the data ends inside a record after its size field
                    // (LmkText: a message, then the summary, status 0)
  // Reading LMK records in the strict mode only.
  kSizeTooSmall,      // an area below 21 bytes or a deleted record below 5
  kBeyondParent,      // a record reaches past the end of its area or the file
  kAreaSizeMismatch,  // an area ends in bytes too few for another record
  // Building overlays.
  kOutOfRange,    // a coordinate the overlay cannot hold
  kPointTooLong,  // the strings of a point are too long for its record
  kInvalidArgument,
  kNoPoints,  // nothing to write: an overlay needs at least one point
  kTooLarge,  // the overlay would exceed 2,147,483,647 bytes
};

// True (as a condition) when something failed; a default Error is none.
struct [[nodiscard]] LMK_API Error {
  ErrorKind kind = ErrorKind::kNone;
  std::int64_t offset = 0;  // byte offset in the input (or output) it concerns
  std::string reason;       // one line, without a line end; with the system's
                            // own words where the system reported the failure

  explicit operator bool() const { return kind != ErrorKind::kNone; }
};

// A value, or the Error that kept it from being made. ok() tells which;
// value() and the operators may be used only when it is ok().
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts
  Result(Error error) : error_(std::move(error)) {
    if (!error_) error_.kind = ErrorKind::kInvalidArgument;  // never "ok" without a value
  }

  bool ok() const { return !error_; }
  const Error& error() const { return error_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
  Error error_;
};

// A short name of the kind, such as "unknown record type".
LMK_API const char* ErrorKindName(ErrorKind kind);

LMK_END_NAMESPACE

#endif  // LMK_ERROR_H_
