#include "lib/io/file_writer.h"

#include "lib/io/byte_order.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

FileWriter::FileWriter(std::size_t bufferSize) : buffer_(bufferSize) {}

FileWriter::~FileWriter() {
  if (file_ != kNoFile) CloseFile(file_);
}

bool FileWriter::Open(const std::string& path, CreateMode mode) {
  if (file_ != kNoFile) Close();
  Adopt(CreateFileForWriting(path, mode), path);
  return file_ != kNoFile;
}

void FileWriter::Adopt(FileHandle file, const std::string& path) {
  if (file_ != kNoFile) Close();
  path_ = path;
  used_ = 0;
  written_ = 0;
  writtenBack_ = 0;
  failed_ = false;
  file_ = file;
}

FileHandle FileWriter::Release() {
  Flush();
  FileHandle file = file_;
  file_ = kNoFile;
  return file;
}

void FileWriter::WriteLe32(std::int32_t v) {
  unsigned char bytes[4];
  lmk::WriteLe32(bytes, v);
  Put(bytes, 4);
}

void FileWriter::WriteSlow(const void* data, std::size_t n) {
  // A large block goes to the file as it is, after the bytes before it:
  // copying it through the buffer gains nothing.
  if (n >= buffer_.size() || n >= kDirectBytes) {
    Flush();
    if (file_ == kNoFile || failed_ || !WriteToFile(file_, data, n)) Fail();
    written_ += n;
    AheadOfTheSync();
    return;
  }
  const unsigned char* p = static_cast<const unsigned char*>(data);
  if (used_ == 0 && n >= buffer_.size()) {
    // A block as large as the buffer goes to the system without a copy.
    if (file_ == kNoFile || failed_ || !WriteToFile(file_, p, n)) Fail();
    written_ += n;
    return;
  }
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

void FileWriter::Fail() {
  // The first failure is the one worth telling; later ones follow from it.
  if (!failed_ && file_ != kNoFile) why_ = LastErrorText();
  failed_ = true;
}

bool FileWriter::Flush() {
  if (used_ > 0) {
    // After one failure nothing more is written: the file is lost anyway.
    if (file_ == kNoFile || failed_ || !WriteToFile(file_, buffer_.data(), used_)) Fail();
    written_ += used_;
    used_ = 0;
    AheadOfTheSync();
  }
  return !failed_;
}

void FileWriter::AheadOfTheSync() {
  // Large files go to the disk while they are made, not all at their sync.
  constexpr std::uint64_t kStretch = 16 << 20;
  if (failed_ || written_ - writtenBack_ < kStretch) return;
  StartWriteback(file_, writtenBack_, written_ - writtenBack_);
  writtenBack_ = written_;
}

bool FileWriter::Close() {
  if (file_ == kNoFile) return false;
  Flush();
  if (!CloseFile(file_)) Fail();
  file_ = kNoFile;
  return !failed_;
}

LMK_END_NAMESPACE
