#include "lib/read/flat_point_count.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "lib/io/byte_order.h"
#include "lib/read/lenient_record.h"
#include "lmk/lmk_record.h"

LMK_BEGIN_NAMESPACE

namespace {

constexpr std::size_t kBlock = 1 << 20;

}  // namespace

std::optional<std::int64_t> CountFlatPoints(ByteSource* source) {
  const std::int64_t size = source->Size();
  if (size < 0) return std::nullopt;
  const std::uint64_t end = static_cast<std::uint64_t>(size);
  // A record is at most 5 + kLenientMaxBody bytes: a block keeps room for
  // one that its read cut, carried over to the start.
  const std::size_t carryRoom = kLmkHeadSize + kLenientMaxBody;
  auto buffer = std::make_unique<unsigned char[]>(kBlock + carryRoom);
  std::uint64_t bufferStart = 0;  // the file offset of buffer[0]
  std::size_t held = 0;
  std::uint64_t at = 0;
  std::int64_t points = 0;
  for (;;) {
    std::size_t from = static_cast<std::size_t>(at - bufferStart);
    // Takes every record that lies whole in the buffer.
    for (;;) {
      const std::size_t room = held - from;
      if (room == 0) break;
      const unsigned char* p = buffer.get() + from;
      std::size_t length;
      if (p[0] == kLmkArea) {
        length = kLmkAreaHeadSize;
      } else {
        if (room < static_cast<std::size_t>(kLmkHeadSize)) break;
        LenientHead h = ReadLenientHead(p, kLmkHeadSize);
        if (h.fault != ErrorKind::kNone || p[0] > kLmkExtendedPoint) return std::nullopt;
        length = static_cast<std::size_t>(h.length);
      }
      if (room < length) break;
      if (p[0] == kLmkPoint || p[0] == kLmkExtendedPoint) ++points;
      from += length;
    }
    at = bufferStart + from;
    if (at >= end) return points;
    // The data ends inside the record that is left.
    if (bufferStart + held >= end) return std::nullopt;
    const std::size_t left = held - from;
    std::memmove(buffer.get(), buffer.get() + from, left);
    bufferStart = at;
    held = left;
    const std::uint64_t want = std::min<std::uint64_t>(kBlock, end - (bufferStart + held));
    Result<std::size_t> got = source->ReadAt(bufferStart + held, buffer.get() + held, static_cast<std::size_t>(want));
    if (!got.ok() || *got == 0) return std::nullopt;
    held += *got;
  }
}

LMK_END_NAMESPACE
