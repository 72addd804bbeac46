// A stream read to its end and held in memory, for a reader that needs the
// length first or several passes: the structure check, a summary, a box
// query. It then reads as the same bytes in a file would.
#ifndef LMK_LIB_HELD_STREAM_H_
#define LMK_LIB_HELD_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lmk/byte_source.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class HeldStream final : public ByteSource {
 public:
  // Memory is taken in pieces of this size: no piece is ever copied to a
  // larger one, so the bytes held need no more than their own room.
  static constexpr std::size_t kPiece = 1 << 20;

  // Reads `stream` from offset 0 to its end. An Error of kind kOutOfMemory
  // when the bytes do not fit (its offset: how many were held), or the
  // stream's own read error; after either the source holds nothing.
  [[nodiscard]] Error Hold(ByteSource* stream);

  [[nodiscard]] Result<std::size_t> ReadAt(std::uint64_t offset, void* data, std::size_t n) override;
  [[nodiscard]] std::int64_t Size() const override { return static_cast<std::int64_t>(size_); }

 private:
  std::vector<std::unique_ptr<unsigned char[]>> pieces_;
  std::uint64_t size_ = 0;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_HELD_STREAM_H_
