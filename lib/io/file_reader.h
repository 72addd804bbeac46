// A buffered sequential byte reader that tells the end of a file apart from a
// read error: for a program that reads one input straight through (the
// builder's imports). The library's readers read a ByteSource instead.
#ifndef LMK_LIB_FILE_READER_H_
#define LMK_LIB_FILE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/io/byte_buffer.h"
#include "lib/platform/platform.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class FileReader {
 public:
  explicit FileReader(std::size_t bufferSize = 1 << 20);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens `path` for binary reading: a regular file, or a pipe read as a
  // stream (once a writer has opened it). A directory, a device or a socket
  // is not opened.
  bool Open(const std::string& path);
  // False when the system reports an error at the close.
  bool Close();
  bool isOpen() const { return file_ != kNoFile; }

  // Reads up to `n` bytes; fewer only at the end of the file or on an error.
  std::size_t Read(void* data, std::size_t n);
  // The next byte, or -1 at the end of the file or on an error.
  int ReadByte() {
    if (pos_ == end_ && !Fill()) return -1;
    return buffer_[pos_++];
  }
  // Reads one whole line, of any length, into `line`: the bytes up to and
  // including a line feed, or up to the end of the input. False when no byte
  // could be read: at the end of the input or on an error.
  bool ReadLine(std::string* line);

  // The next bytes, up to `n` and at most the buffer's size, without
  // reading past them: a look at how a file begins (a pipe's too) before
  // it is read. Fewer only at the end of the file or on an error.
  std::string_view Peek(std::size_t n);

  // Length of the file in bytes; -1 for a pipe and when it cannot be
  // measured.
  std::int64_t Length();
  bool readError() const { return error_; }

 private:
  bool Fill();

  FileHandle file_ = kNoFile;
  ByteBuffer buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool error_ = false;
  bool eof_ = false;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_FILE_READER_H_
