#include "gdal/vsi_source.h"

#include <algorithm>
#include <cstring>

namespace lmk::ogr {

namespace {

constexpr std::size_t kFirstReadAhead = 128;
constexpr std::size_t kLastReadAhead = 1 << 20;

}  // namespace

VsiSource::VsiSource(VSILFILE* file, bool owned)
    : file_(file), owned_(owned), readAhead_(kFirstReadAhead) {
  if (VSIFSeekL(file_, 0, SEEK_END) == 0) size_ = static_cast<std::int64_t>(VSIFTellL(file_));
}

VsiSource::~VsiSource() {
  if (owned_) (void)VSIFCloseL(file_);
}

bool VsiSource::Fill() {
  if (error_) return false;
  std::uint64_t start = position_;
  if (start != bufferStart_ + filled_) {
    // A seek left the buffer: the next block starts small again (a record
    // head and a little more), so that a walk through the tree reads little
    // beyond what it needs.
    readAhead_ = kFirstReadAhead;
  } else if (filled_ > 0) {
    readAhead_ = std::min(readAhead_ * 2, kLastReadAhead);
  }
  // Several sources may share one file: its position is set every time.
  if (VSIFTellL(file_) != start && VSIFSeekL(file_, start, SEEK_SET) != 0) {
    error_ = true;
    return false;
  }
  if (buffer_.size() < readAhead_) buffer_.resize(readAhead_);
  std::size_t got = VSIFReadL(buffer_.data(), 1, readAhead_, file_);
  bytesRead_ += got;
  bufferStart_ = start;
  filled_ = got;
  // A short read before the known end of the file is a failure, not the end.
  if (got < readAhead_ && size_ >= 0 && start + got < static_cast<std::uint64_t>(size_)) {
    error_ = true;
  }
  return got > 0;
}

std::size_t VsiSource::Read(void* data, std::size_t n) {
  unsigned char* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < n) {
    if (position_ < bufferStart_ || position_ >= bufferStart_ + filled_) {
      if (!Fill()) break;
    }
    std::size_t at = static_cast<std::size_t>(position_ - bufferStart_);
    std::size_t take = std::min(n - done, filled_ - at);
    std::memcpy(out + done, buffer_.data() + at, take);
    done += take;
    position_ += take;
  }
  return done;
}

bool VsiSource::Seek(std::uint64_t offset) {
  if (error_) return false;
  position_ = offset;
  return true;
}

}  // namespace lmk::ogr
