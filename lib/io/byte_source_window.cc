#include "lib/io/byte_source_window.h"

#include <algorithm>
#include <cstring>
#include <new>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

Error SourceWindow::Fill(std::uint64_t offset, std::size_t need, std::size_t want, const unsigned char** data,
                         std::size_t* held) {
  std::size_t kept = 0;
  if (offset >= start_ && offset - start_ <= filled_) {
    kept = filled_ - static_cast<std::size_t>(offset - start_);
    if (kept >= need) {
      *data = bytes_.get() + (offset - start_);
      *held = kept;
      return {};
    }
  }
  want = std::max(want, need);
  const std::uint64_t from = offset + kept;
  if (end_ >= 0) {
    const std::uint64_t end = static_cast<std::uint64_t>(end_);
    if (from >= end) {
      // Nothing more to read: the data ends within what is held.
      *data = kept > 0 ? bytes_.get() + (offset - start_) : bytes_.get();
      *held = kept;
      return {};
    }
    want = static_cast<std::size_t>(std::min<std::uint64_t>(want, end - offset));
  }
  if (capacity_ < want) {
    std::size_t capacity = std::max(want, 2 * capacity_);
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[capacity]);
    if (!bytes) {
      return {ErrorKind::kOutOfMemory, static_cast<std::int64_t>(offset), "not enough memory for a record"};
    }
    if (kept > 0) std::memcpy(bytes.get(), bytes_.get() + (offset - start_), kept);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  } else if (kept > 0 && offset != start_) {
    std::memmove(bytes_.get(), bytes_.get() + (offset - start_), kept);
  }
  start_ = offset;
  filled_ = kept;
  if (stream_ && from > lastReadEnd_) {
    // A stream's bytes passed over are read and dropped here, in pieces of
    // the buffer (which holds nothing kept: a stream's window ends where its
    // last read did).
    while (lastReadEnd_ < from && end_ < 0) {
      std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, from - lastReadEnd_));
      Result<std::size_t> dropped = source_->ReadAt(lastReadEnd_, bytes_.get(), piece);
      if (!dropped.ok()) return dropped.error();
      bytesRead_ += static_cast<std::int64_t>(*dropped);
      lastReadEnd_ += *dropped;
      if (*dropped < piece) end_ = static_cast<std::int64_t>(lastReadEnd_);
    }
    anyRead_ = true;
    if (end_ >= 0) {
      *data = bytes_.get();
      *held = 0;
      return {};
    }
  }
  const std::size_t toRead = want - kept;
  Result<std::size_t> got = source_->ReadAt(from, bytes_.get() + kept, toRead);
  if (!got.ok()) return got.error();
  bytesRead_ += static_cast<std::int64_t>(*got);
  filled_ += *got;
  anyRead_ = true;
  lastReadEnd_ = from + *got;
  // A short read is the end of the data.
  if (*got < toRead) end_ = static_cast<std::int64_t>(lastReadEnd_);
  *data = bytes_.get();
  *held = filled_;
  return {};
}

Error SourceWindow::FillAhead(std::uint64_t offset, std::size_t need, const unsigned char** data,
                              std::size_t* held) {
  if (const unsigned char* found = Find(offset, need, held)) {
    *data = found;
    return {};
  }
  const std::uint64_t windowEnd = start_ + filled_;
  const bool inside = offset >= start_ && offset <= windowEnd;
  if (!inside && anyRead_ && windowEnd == lastReadEnd_ && offset > windowEnd && offset - windowEnd <= ahead_) {
    // A little way on from the last read: the reading goes on straight
    // through the bytes in between, which cost less than a read of their own.
    const std::size_t gap = static_cast<std::size_t>(offset - windowEnd);
    ahead_ = std::min(2 * ahead_, kLargestAhead);
    if (Error e = Fill(windowEnd, gap + need, gap + ahead_, data, held)) return e;
    if (*held <= gap) {
      *held = 0;
      return {};
    }
    *data += gap;
    *held -= gap;
    return {};
  }
  const std::uint64_t from = inside ? windowEnd : offset;
  ahead_ = anyRead_ && from == lastReadEnd_ ? std::min(2 * ahead_, kLargestAhead) : firstAhead_;
  return Fill(offset, need, static_cast<std::size_t>(from - offset) + ahead_, data, held);
}

LMK_END_NAMESPACE
