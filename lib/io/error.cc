/*
 * Turns an ErrorKind into a short fixed phrase for messages. The phrases are string literals, so
 * the pointer stays good for the whole run and the caller frees nothing.
 */
#include "lmk/error.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

const char* ErrorKindName(ErrorKind kind) {
  // With no default label, a compiler that checks switches over enums can warn when a new kind has
  // no phrase here.
  switch (kind) {
    case ErrorKind::kNone:
      return "no error";
    case ErrorKind::kOpen:
      return "cannot open";
    case ErrorKind::kRead:
      return "read error";
    case ErrorKind::kSeek:
      return "seek error";
    case ErrorKind::kWrite:
      return "write error";
    case ErrorKind::kOutOfMemory:
      return "not enough memory";
    case ErrorKind::kEndInSize:
      return "end of data inside a size field";
    case ErrorKind::kShortPoint:
      return "point record too short";
    case ErrorKind::kShortExtended:
      return "extended point record too short";
    case ErrorKind::kRecordTooLarge:
      return "record too large";
    case ErrorKind::kUnknownType:
      return "unknown record type";
    case ErrorKind::kEndInRecord:
      return "end of data inside a record";
    case ErrorKind::kSizeTooSmall:
      return "record size too small";
    case ErrorKind::kBeyondParent:
      return "record beyond its area";
    case ErrorKind::kAreaSizeMismatch:
      return "area size mismatch";
    case ErrorKind::kOutOfRange:
      return "coordinate out of range";
    case ErrorKind::kPointTooLong:
      return "point too long";
    case ErrorKind::kInvalidArgument:
      return "invalid argument";
    case ErrorKind::kNoPoints:
      return "no points";
    case ErrorKind::kTooLarge:
      return "overlay too large";
  }
  // Reached by a value that matches no case, such as a number cast to ErrorKind, so the caller
  // still gets text and not a null pointer.
  return "unknown error";
}

LMK_END_NAMESPACE
