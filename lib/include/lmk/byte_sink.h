// Where the library writes bytes to: a small interface with file and memory
// implementations.
//
//   lmk::MemorySink memory;            // memory.bytes() holds what was written
//   lmk::FileSink file;
//   if (lmk::Error e = file.Open("pois.lmk")) { ... }
//   ... write ...
//   if (lmk::Error e = file.Close()) { /* a write, flush or close failed */ }
#ifndef LMK_BYTE_SINK_H_
#define LMK_BYTE_SINK_H_

#include <cstddef>
#include <memory>
#include <string>

#include "lmk/error.h"

namespace lmk {

class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Appends `n` bytes; false when they could not be written.
  virtual bool Write(const void* data, std::size_t n) = 0;
};

class MemorySink final : public ByteSink {
 public:
  bool Write(const void* data, std::size_t n) override;
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

class FileWriter;

// A file, written through a buffer. Open creates or empties it; Close tells
// whether every byte reached the system. (A program that replaces a file of
// its user writes to a new name and moves it into place, as LmkBuild does.)
class FileSink final : public ByteSink {
 public:
  FileSink();
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  Error Open(const std::string& path);
  bool Write(const void* data, std::size_t n) override;
  // Flushes and closes; kWrite when any write, the flush or the close failed.
  Error Close();

 private:
  std::unique_ptr<FileWriter> file_;
};

}  // namespace lmk

#endif  // LMK_BYTE_SINK_H_
