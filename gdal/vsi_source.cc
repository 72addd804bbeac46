/*
 * Reads a VSILFILE at given offsets. The constructor measures the length once; ReadAt trims each
 * request to it, moves the file and loops until the request is filled. The measured length is what
 * lets it tell the end of the file from a failed read.
 */
#include "gdal/vsi_source.h"

#include <string>

#include "cpl_error.h"

namespace lmk::ogr {

VsiSource::VsiSource(VSILFILE* file, bool owned) : file_(file), owned_(owned) {
  // When the seek fails, size_ keeps its -1 and ReadAt refuses each request.
  if (VSIFSeekL(file_, 0, SEEK_END) == 0) size_ = static_cast<std::int64_t>(VSIFTellL(file_));
}

VsiSource::~VsiSource() {
  if (owned_) (void)VSIFCloseL(file_);
}

std::uint64_t VsiSource::bytesRead() const {
  std::lock_guard<std::mutex> hold(lock_);
  return bytesRead_;
}

Result<std::size_t> VsiSource::ReadAt(std::uint64_t offset, void* data, std::size_t n) {
  if (size_ < 0) return Error{ErrorKind::kRead, static_cast<std::int64_t>(offset), "the file's length is unknown"};
  const std::uint64_t size = static_cast<std::uint64_t>(size_);
  // Also keeps the subtraction below from wrapping.
  if (offset >= size) return std::size_t{0};
  // With 100 bytes in the file, 20 asked at offset 90 become 10.
  if (n > size - offset) n = static_cast<std::size_t>(size - offset);
  std::lock_guard<std::mutex> hold(lock_);
  // Other sources may share the file: its position is set every time.
  if (VSIFTellL(file_) != offset && VSIFSeekL(file_, offset, SEEK_SET) != 0) {
    return Error{ErrorKind::kSeek, static_cast<std::int64_t>(offset),
                 "cannot move to offset " + std::to_string(offset)};
  }
  unsigned char* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < n) {
    // A read may give less than asked, so the loop goes on until one gives nothing.
    std::size_t got = VSIFReadL(out + done, 1, n - done, file_);
    bytesRead_ += got;
    done += got;
    if (got == 0) break;
  }
  // The length is known: a short read before it is a failure, not the end.
  if (done < n) {
    const char* why = CPLGetLastErrorMsg();
    return Error{ErrorKind::kRead, static_cast<std::int64_t>(offset + done),
                 std::string("cannot read the file") + (why && *why ? std::string(": ") + why : std::string())};
  }
  return done;
}

}  // namespace lmk::ogr
