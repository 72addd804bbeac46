// A buffered byte writer whose every failure is remembered, so that one check
// at Close() tells whether the whole file was handed to the system.
#ifndef LMK_LIB_FILE_WRITER_H_
#define LMK_LIB_FILE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "lib/io/byte_buffer.h"
#include "lib/platform/platform.h"
#include "lmk/byte_sink.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class FileWriter final : public ByteSink {
 public:
  explicit FileWriter(std::size_t bufferSize = 1 << 20);
  ~FileWriter() override;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Creates (or, kTruncate, empties) `path` for binary writing.
  bool Open(const std::string& path, CreateMode mode = CreateMode::kTruncate);
  // Writes to the open `file` from now on, and closes it at Close; `path`
  // is the name the messages give it.
  void Adopt(FileHandle file, const std::string& path);
  // Flushes and hands the file back open, no longer written or closed here;
  // kNoFile when none was open. Later writes fail as after a Close.
  FileHandle Release();
  bool isOpen() const { return file_ != kNoFile; }
  const std::string& path() const { return path_; }

  // False once any write of the file failed. The buffered path of every
  // file the programs write: no Error is made per call.
  bool Put(const void* data, std::size_t n) {
    if (n <= buffer_.size() - used_ && n < kDirectBytes) {
      std::memcpy(buffer_.data() + used_, data, n);
      used_ += n;
    } else {
      WriteSlow(data, n);
    }
    return !failed_;
  }
  // The same for the library's sink interface.
  Error Write(const void* data, std::size_t n) override {
    if (Put(data, n)) return {};
    return {ErrorKind::kWrite, static_cast<std::int64_t>(bytesWritten()), Failure()};
  }
  void WriteByte(unsigned char b) {
    if (used_ == buffer_.size()) Flush();
    buffer_[used_++] = b;
  }
  void WriteLe32(std::int32_t v);

  // Hands the buffered bytes to the system.
  bool Flush();
  // Flushes and closes; false when any write, the flush or the close failed.
  bool Close();
  bool failed() const { return failed_; }
  // "cannot write PATH", with the system's words for the first failure.
  std::string Failure() const { return "cannot write " + path_ + (why_.empty() ? "" : ": " + why_); }
  std::uint64_t bytesWritten() const { return written_ + used_; }

 private:
  // Blocks this large are written without a copy through the buffer.
  static constexpr std::size_t kDirectBytes = 256 << 10;
  void WriteSlow(const void* data, std::size_t n);
  void Fail();
  // Starts the disk on what was written since the last start.
  void AheadOfTheSync();

  FileHandle file_ = kNoFile;
  std::string path_;
  ByteBuffer buffer_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t writtenBack_ = 0;  // what the disk was asked to write so far
  bool failed_ = false;
  std::string why_;  // the system's words for the first failure
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_FILE_WRITER_H_
