// The bytes of a source that one reader holds: a read-ahead buffer with an
// offset of its own, so that readers of one source never disturb each other.
// It reads only for bytes it does not hold, and keeps what it holds of them.
// How much to read at a time is the reader's to say: it knows what it will
// want next.
#ifndef LMK_LIB_BYTE_SOURCE_WINDOW_H_
#define LMK_LIB_BYTE_SOURCE_WINDOW_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "lmk/byte_source.h"
#include "lmk/error.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class SourceWindow {
 public:
  // The largest read of FillAhead.
  static constexpr std::size_t kLargestAhead = 64 << 10;

  explicit SourceWindow(ByteSource* source)
      : source_(source),
        stream_(source->Size() < 0),
        firstAhead_(std::min(std::max<std::size_t>(source->readAhead(), 1), kLargestAhead)) {}
  SourceWindow(const SourceWindow&) = delete;
  SourceWindow& operator=(const SourceWindow&) = delete;

  // The bytes at `offset` when the window holds `need` of them or more,
  // with `*held` the number it holds from there; else null.
  const unsigned char* Find(std::uint64_t offset, std::size_t need, std::size_t* held) const {
    if (offset < start_ || offset - start_ > filled_) return nullptr;
    std::size_t from = static_cast<std::size_t>(offset - start_);
    if (need > filled_ - from) return nullptr;
    *held = filled_ - from;
    return bytes_.get() + from;
  }

  // Makes the window hold [offset, offset + need), as far as the data goes.
  // Where it does not hold them all it reads from the source: `want` bytes
  // from `offset` on (at least `need`, fewer where the data is known to
  // end), the bytes it holds from `offset` on kept. Then `*data` is the byte
  // at `offset` and `*held` the number held from there, fewer than `need`
  // only at the end of the data. An Error when the source failed.
  Error Fill(std::uint64_t offset, std::size_t need, std::size_t want, const unsigned char** data,
             std::size_t* held);
  // Fill with reads that grow while the reading goes straight on: from the
  // source's readAhead() after a jump, doubled with each read that begins
  // where the last one ended, up to kLargestAhead. A jump forward by no more
  // than the last read goes on reading straight through.
  Error FillAhead(std::uint64_t offset, std::size_t need, const unsigned char** data, std::size_t* held);

  // Where the data ends, once a read came back short; -1 before. The
  // window reads a stream's bytes in turn, also those it is asked to pass
  // over, so that it knows this exactly.
  std::int64_t end() const { return end_; }
  // Bytes taken from the source so far.
  std::int64_t bytesRead() const { return bytesRead_; }

 private:
  ByteSource* source_;
  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t capacity_ = 0;
  std::uint64_t start_ = 0;   // the offset of bytes_[0]
  std::size_t filled_ = 0;    // bytes held from start_ on
  std::int64_t end_ = -1;     // -1 while unknown
  bool stream_;               // every byte is read in turn
  std::size_t firstAhead_;
  std::uint64_t lastReadEnd_ = 0;
  bool anyRead_ = false;
  std::size_t ahead_ = 0;     // FillAhead's last read
  std::int64_t bytesRead_ = 0;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_BYTE_SOURCE_WINDOW_H_
