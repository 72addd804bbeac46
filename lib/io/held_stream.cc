/*
 * Hold fills a list of equal pieces, each full except the last, so ReadAt finds any byte by
 * dividing its offset by kPiece.
 */
#include "lib/io/held_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

LMK_BEGIN_NAMESPACE

Error HeldStream::Hold(ByteSource* stream) {
  pieces_.clear();
  size_ = 0;
  for (;;) {
    try {
      pieces_.push_back(std::unique_ptr<unsigned char[]>(new unsigned char[kPiece]));
    } catch (const std::bad_alloc&) {
      // Saved before the reset because the error reports it; the pieces are freed first, as
      // building the message needs memory too.
      std::uint64_t held = size_;
      pieces_.clear();
      pieces_.shrink_to_fit();
      size_ = 0;
      return Error{ErrorKind::kOutOfMemory, static_cast<std::int64_t>(held),
                   "not enough memory to hold the stream whole (" + std::to_string(held) + " bytes read)"};
    }
    // size_ is a multiple of kPiece here. A stream of exactly 2 MiB needs a third read, which
    // returns 0 and leaves an unused last piece.
    Result<std::size_t> got = stream->ReadAt(size_, pieces_.back().get(), kPiece);
    if (!got.ok()) {
      pieces_.clear();
      size_ = 0;
      return got.error();
    }
    size_ += *got;
    // Fewer bytes than asked only at the end.
    if (*got < kPiece) return {};
  }
}

Result<std::size_t> HeldStream::ReadAt(std::uint64_t offset, void* data, std::size_t n) {
  if (offset >= size_) return std::size_t{0};
  // Cannot wrap, since offset is below size_; compared in 64 bits before narrowing.
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
  unsigned char* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < n) {
    std::uint64_t at = offset + done;
    // With offset 1048570 and n 10, the first pass copies 6 bytes from piece 0, the second 4 from
    // the start of piece 1.
    std::size_t inPiece = static_cast<std::size_t>(at % kPiece);
    std::size_t take = std::min(n - done, kPiece - inPiece);
    std::memcpy(out + done, pieces_[static_cast<std::size_t>(at / kPiece)].get() + inPiece, take);
    done += take;
  }
  return n;
}

LMK_END_NAMESPACE
