// The rules by which a record is read leniently, as LmkText reads: every
// area is its 21-byte head alone, any other record its type, size field and
// body. Shared by the record reader and by LmkText's block reading, which
// finds the records of a block before their points are decoded elsewhere.
#ifndef LMK_LIB_LENIENT_RECORD_H_
#define LMK_LIB_LENIENT_RECORD_H_

#include <cstddef>
#include <cstdint>

#include "lmk/error.h"
#include "lmk/lmk_reader.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// The longest body the lenient reading takes.
constexpr std::int64_t kLenientMaxBody = 4096;

// What a record's first bytes tell, `got` of them (1 to 5; a type byte is
// there): for an area, its length of 21; for any other type, its size
// field and its length, 5 plus a body of size - 5 (none when that is 0 or
// less), or the fault the head shows, in this order: the size field cut
// short (kEndInSize), a point record below 14 bytes or an extended one
// below 16, a body above kLenientMaxBody. Two faults show only later: the
// end of the data inside the record, then a type above 3 once its body is
// read.
struct LenientHead {
  ErrorKind fault = ErrorKind::kNone;
  std::int32_t size = 0;
  std::int64_t length = 0;
};
LenientHead ReadLenientHead(const unsigned char* head, std::size_t got);

// The coordinates and (unless `withStrings` is false) the strings of a
// point record of `type` from its body of `length` bytes; a body too short
// for the coordinates leaves the record as it is. The strings point into
// the body, each ending at its zero byte or at the body's end.
void DecodePointBody(std::uint8_t type, const unsigned char* body, std::size_t length, LmkRecord* record,
                     bool withStrings = true);

LMK_END_NAMESPACE

#endif  // LMK_LIB_LENIENT_RECORD_H_
