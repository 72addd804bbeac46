#include "lmk/byte_source.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "lib/io/byte_buffer.h"
#include "lib/io/open_input.h"
#include "lib/platform/platform.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

Result<std::size_t> MemorySource::ReadAt(std::uint64_t offset, void* data, std::size_t n) {
  if (offset >= size_) return std::size_t{0};
  std::size_t left = size_ - static_cast<std::size_t>(offset);
  if (n > left) n = left;
  if (n > 0) std::memcpy(data, data_ + offset, n);
  return n;
}

// A pipe can only be read in turn: its position, and the bytes it has
// handed out, are kept here under a lock.
struct FileSource::Stream {
  std::mutex lock;
  std::uint64_t position = 0;  // the offset of the next byte of the pipe
  bool ended = false;          // a read found its end
  std::unique_ptr<ByteBuffer> dropped;  // where bytes skipped over go
};

namespace {

// Bytes skipped over in a stream are read in pieces of this size.
constexpr std::size_t kDropPiece = 64 << 10;

// The system's words alone: the reader that asked says what it read.
Error ReadFailure(std::uint64_t offset) {
  return {ErrorKind::kRead, static_cast<std::int64_t>(offset), LastErrorText()};
}

Error OpenFailure(const std::string& path, const std::string& why) {
  return {ErrorKind::kOpen, 0, "cannot open " + path + ": " + why};
}

}  // namespace

FileSource::FileSource() = default;

FileSource::~FileSource() { Close(); }

FileSource::FileSource(FileSource&& other) noexcept
    : file_(std::exchange(other.file_, kNoFile)),
      size_(std::exchange(other.size_, -1)),
      stream_(std::move(other.stream_)) {}

FileSource& FileSource::operator=(FileSource&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, kNoFile);
    size_ = std::exchange(other.size_, -1);
    stream_ = std::move(other.stream_);
  }
  return *this;
}

Error FileSource::Open(const std::string& path) {
  Close();
  PathKind kind;
  std::string why;
  FileHandle file = OpenInput(path, &kind, &why);
  if (file == kNoFile) {
    switch (kind) {
      case PathKind::kDirectory:
        return OpenFailure(path, "is a directory");
      case PathKind::kDevice:
        return OpenFailure(path, "is a device");
      case PathKind::kSocket:
        return OpenFailure(path, "is a socket");
      default:
        return OpenFailure(path, why);
    }
  }
  std::int64_t length = kind == PathKind::kFile ? FileLength(file) : -1;
  if (kind == PathKind::kFile && length < 0) {
    std::string failure = LastErrorText();
    CloseFile(file);
    return OpenFailure(path, failure);
  }
  try {
    if (kind == PathKind::kPipe) stream_ = std::make_unique<Stream>();
  } catch (const std::bad_alloc&) {
    CloseFile(file);
    return {ErrorKind::kOutOfMemory, 0, "not enough memory to open " + path};
  }
  file_ = file;
  size_ = length;
  return {};
}

void FileSource::Close() {
  if (file_ != kNoFile) {
    // Nothing written can be lost: a failure at the close means nothing.
    (void)CloseFile(file_);
  }
  file_ = kNoFile;
  size_ = -1;
  stream_.reset();
}

Result<std::size_t> FileSource::ReadAt(std::uint64_t offset, void* data, std::size_t n) {
  if (file_ == kNoFile) {
    return Error{ErrorKind::kRead, static_cast<std::int64_t>(offset), "no file is open"};
  }
  unsigned char* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  if (!stream_) {
    // What the file holds now: a read that comes back short is tried again
    // until the system says the file ends.
    while (done < n) {
      std::int64_t got = ReadFromFileAt(file_, offset + done, out + done, n - done);
      if (got < 0) return ReadFailure(offset + done);
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  Stream& s = *stream_;
  std::lock_guard<std::mutex> hold(s.lock);
  if (offset < s.position) {
    return Error{ErrorKind::kSeek, static_cast<std::int64_t>(offset),
                 "cannot go back to offset " + std::to_string(offset) + " in a pipe already read to offset " +
                     std::to_string(s.position)};
  }
  while (s.position < offset && !s.ended) {
    try {
      if (!s.dropped) s.dropped = std::make_unique<ByteBuffer>(kDropPiece);
    } catch (const std::bad_alloc&) {
      return Error{ErrorKind::kOutOfMemory, static_cast<std::int64_t>(offset), "not enough memory to read a pipe"};
    }
    std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kDropPiece, offset - s.position));
    std::int64_t got = ReadFromFile(file_, s.dropped->data(), piece);
    if (got < 0) return ReadFailure(s.position);
    if (got == 0) s.ended = true;
    s.position += static_cast<std::uint64_t>(got);
  }
  while (done < n && !s.ended) {
    std::int64_t got = ReadFromFile(file_, out + done, n - done);
    if (got < 0) return ReadFailure(s.position);
    if (got == 0) s.ended = true;
    done += static_cast<std::size_t>(got);
    s.position += static_cast<std::uint64_t>(got);
  }
  return done;
}

LMK_END_NAMESPACE
