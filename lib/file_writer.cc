/*
 * Collects small writes in a buffer and passes them to the file in larger blocks. A failed write
 * does not stop the caller: it sets failed_, which stays set until the next Open and is reported
 * by Flush and Close. Close has to be called to finish a file, since the destructor closes the
 * handle without passing on what is still buffered.
 */
#include "lib/file_writer.h"

#include "lib/byte_order.h"
#include "lib/platform/platform.h"

namespace lmk {

FileWriter::FileWriter(std::size_t bufferSize) : buffer_(bufferSize) {}

FileWriter::~FileWriter() {
  if (file_) std::fclose(file_);
}

bool FileWriter::Open(const std::string& path) {
  // This must come before used_ is reset, as Close still writes the buffered bytes to the old
  // file.
  if (file_) Close();
  path_ = path;
  used_ = 0;
  written_ = 0;
  failed_ = false;
  file_ = OpenFile(path, "wb");
  return file_ != nullptr;
}

void FileWriter::WriteLe32(std::int32_t v) {
  unsigned char bytes[4];
  lmk::WriteLe32(bytes, v);
  Write(bytes, 4);
}

void FileWriter::WriteSlow(const void* data, std::size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  if (used_ == 0 && n >= buffer_.size()) {
    // A block as large as the buffer goes to the system without a copy.
    if (!file_ || std::fwrite(p, 1, n, file_) != n) failed_ = true;
    written_ += n;
    return;
  }
  // With 6 of 8 buffer bytes used, 5 more go in as 2, then a Flush, then 3.
  while (n > 0) {
    if (used_ == buffer_.size()) Flush();
    std::size_t room = buffer_.size() - used_;
    std::size_t take = n < room ? n : room;
    std::memcpy(buffer_.data() + used_, p, take);
    used_ += take;
    p += take;
    n -= take;
  }
}

bool FileWriter::Flush() {
  if (used_ > 0) {
    if (!file_ || std::fwrite(buffer_.data(), 1, used_, file_) != used_) failed_ = true;
    written_ += used_;
    used_ = 0;
  }
  if (file_ && std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

bool FileWriter::Close() {
  if (!file_) return false;
  Flush();
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace lmk
