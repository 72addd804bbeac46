/*
 * Reads a file through one buffer, as blocks of bytes or line by line. Read and ReadLine consume
 * the bytes between pos_ and end_ and call Fill when none are left, while fileOffset_ holds the
 * file position that matches the end of the buffer. Seek relies on that relation, so a change to
 * one of the three must keep the others in step.
 */
#include "lib/file_reader.h"

#include <cstring>

#include "lib/platform/platform.h"

namespace lmk {

FileReader::FileReader(std::size_t bufferSize) : buffer_(bufferSize) {}

FileReader::~FileReader() { Close(); }

bool FileReader::Open(const std::string& path) {
  Close();
  file_ = OpenFile(path, "rb");
  pos_ = end_ = 0;
  fileOffset_ = 0;
  error_ = eof_ = false;
  return file_ != nullptr;
}

void FileReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

// A short count from fread means the end of the file or an error, and ferror tells which. The
// bytes that did arrive are still handed out; the call after that returns false at the flag.
bool FileReader::Fill() {
  if (!file_ || eof_ || error_) return false;
  std::size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (n < buffer_.size()) {
    if (std::ferror(file_)) error_ = true;
    else eof_ = true;
  }
  pos_ = 0;
  end_ = n;
  fileOffset_ += n;
  return n > 0;
}

std::size_t FileReader::Read(void* data, std::size_t n) {
  unsigned char* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < n) {
    if (pos_ == end_ && !Fill()) break;
    std::size_t take = end_ - pos_;
    if (take > n - done) take = n - done;
    std::memcpy(out + done, buffer_.data() + pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

// The line feed stays in `line`. A last line without one is still returned, and false means that
// no bytes were left.
bool FileReader::ReadLine(std::string* line) {
  line->clear();
  for (;;) {
    if (pos_ == end_ && !Fill()) return !line->empty();
    const unsigned char* start = buffer_.data() + pos_;
    std::size_t avail = end_ - pos_;
    const void* nl = std::memchr(start, '\n', avail);
    std::size_t take = nl ? static_cast<std::size_t>(static_cast<const unsigned char*>(nl) - start) + 1 : avail;
    line->append(reinterpret_cast<const char*>(start), take);
    pos_ += take;
    if (nl) return true;
  }
}

bool FileReader::Seek(std::uint64_t offset) {
  if (!file_) return false;
  // Within the buffer: move without touching the file.
  std::uint64_t bufferStart = fileOffset_ - end_;
  // With fileOffset_ 8192 and end_ 4096 the buffer covers 4096 to 8192, so Seek(5000) sets pos_ to
  // 904. At 8192 pos_ equals end_, and the next read refills.
  if (offset >= bufferStart && offset <= fileOffset_) {
    pos_ = static_cast<std::size_t>(offset - bufferStart);
    return true;
  }
#if defined(_WIN32)
  if (_fseeki64(file_, static_cast<long long>(offset), SEEK_SET) != 0) return false;
#else
  if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
#endif
  pos_ = end_ = 0;
  fileOffset_ = offset;
  eof_ = false;
  return true;
}

// Measures by seeking to the end and back, so that the buffer and fileOffset_ still match the file
// afterwards.
std::int64_t FileReader::Length() {
  if (!file_) return -1;
#if defined(_WIN32)
  long long here = _ftelli64(file_);
  if (_fseeki64(file_, 0, SEEK_END) != 0) return -1;
  long long length = _ftelli64(file_);
  _fseeki64(file_, here, SEEK_SET);
#else
  off_t here = ftello(file_);
  if (fseeko(file_, 0, SEEK_END) != 0) return -1;
  off_t length = ftello(file_);
  fseeko(file_, here, SEEK_SET);
#endif
  return length;
}

}  // namespace lmk
