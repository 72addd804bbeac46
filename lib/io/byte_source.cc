#include "lmk/byte_source.h"

#include <cstring>

#include "lib/io/file_reader.h"

namespace lmk {

std::size_t MemorySource::Read(void* data, std::size_t n) {
  std::size_t left = size_ - position_;
  if (n > left) n = left;
  if (n > 0) std::memcpy(data, data_ + position_, n);
  position_ += n;
  return n;
}

bool MemorySource::Seek(std::uint64_t offset) {
  position_ = offset < size_ ? static_cast<std::size_t>(offset) : size_;
  return true;
}

// Small enough that a query which seeks past most of a file reads little
// more than it needs.
constexpr std::size_t kFileSourceBuffer = 64 << 10;

FileSource::FileSource() = default;
FileSource::~FileSource() = default;

Error FileSource::Open(const std::string& path) {
  file_ = std::make_unique<FileReader>(kFileSourceBuffer);
  if (!file_->Open(path)) {
    file_.reset();
    return {ErrorKind::kOpen, 0, "cannot open " + path};
  }
  return {};
}

void FileSource::Close() { file_.reset(); }

std::size_t FileSource::Read(void* data, std::size_t n) { return file_ ? file_->Read(data, n) : 0; }

bool FileSource::Seek(std::uint64_t offset) { return file_ && file_->Seek(offset); }

std::int64_t FileSource::Size() { return file_ ? file_->Length() : -1; }

bool FileSource::readError() const { return file_ && file_->readError(); }

}  // namespace lmk
