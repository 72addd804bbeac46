/*
 * Reads an input front to back through one buffer, in which pos_ to end_ marks the bytes fetched
 * but not yet handed out. Fill replaces them, so it is called only once pos_ has reached end_;
 * Peek tops them up instead and consumes nothing. An end or error, once met, stops further reads
 * until the next Open.
 */
#include "lib/io/file_reader.h"

#include <algorithm>
#include <cstring>

#include "lib/io/open_input.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

FileReader::FileReader(std::size_t bufferSize) : buffer_(bufferSize) {}

FileReader::~FileReader() { Close(); }

bool FileReader::Open(const std::string& path) {
  Close();
  PathKind kind;
  std::string why;
  file_ = OpenInput(path, &kind, &why);
  pos_ = end_ = 0;
  error_ = eof_ = false;
  return file_ != kNoFile;
}

bool FileReader::Close() {
  if (file_ == kNoFile) return true;
  bool ok = CloseFile(file_);
  // Given up even when the close failed, so a later Close, such as the destructor's, does not
  // touch the handle again.
  file_ = kNoFile;
  return ok;
}

bool FileReader::Fill() {
  if (file_ == kNoFile || eof_ || error_) return false;
  std::int64_t n = ReadFromFile(file_, buffer_.data(), buffer_.size());
  pos_ = 0;
  end_ = 0;
  if (n < 0) {
    error_ = true;
    return false;
  }
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ = static_cast<std::size_t>(n);
  return true;
}

std::string_view FileReader::Peek(std::size_t n) {
  // Without this cap a full buffer would leave room for a read of zero bytes, and its zero result
  // would pass for the end of the file.
  n = std::min(n, buffer_.size());
  if (end_ - pos_ < n && file_ != kNoFile && !eof_ && !error_) {
    // What is left moves to the front, and the rest of the buffer fills.
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    // A pipe may give less than asked, hence the loop. With 2 bytes left of an 8-byte buffer and n
    // = 4, it asks for 6 and stops once 4 are held.
    while (end_ < n) {
      std::int64_t got = ReadFromFile(file_, buffer_.data() + end_, buffer_.size() - end_);
      if (got < 0) error_ = true;
      if (got == 0) eof_ = true;
      if (got <= 0) break;
      end_ += static_cast<std::size_t>(got);
    }
  }
  return std::string_view(reinterpret_cast<const char*>(buffer_.data() + pos_), std::min(n, end_ - pos_));
}

std::size_t FileReader::Read(void* data, std::size_t n) {
  unsigned char* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < n) {
    // Only with the buffer empty, or the bytes still held would be skipped.
    if (pos_ == end_ && n - done >= buffer_.size()) {
      // A buffer's worth or more goes straight to where it is wanted.
      if (file_ == kNoFile || eof_ || error_) break;
      std::int64_t got = ReadFromFile(file_, out + done, n - done);
      if (got < 0) error_ = true;
      if (got == 0) eof_ = true;
      if (got <= 0) break;
      pos_ = end_ = 0;  // the buffer holds nothing of where the file now is
      done += static_cast<std::size_t>(got);
      continue;
    }
    if (pos_ == end_ && !Fill()) break;
    std::size_t take = end_ - pos_;
    if (take > n - done) take = n - done;
    std::memcpy(out + done, buffer_.data() + pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

bool FileReader::ReadLine(std::string* line) {
  line->clear();
  for (;;) {
    // A last line without a line feed still returns true; the call after it finds nothing and
    // returns false.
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

std::int64_t FileReader::Length() { return file_ == kNoFile ? -1 : FileLength(file_); }

LMK_END_NAMESPACE
