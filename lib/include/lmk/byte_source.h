// Where the library reads bytes from: a small interface with file and memory
// implementations. Another program hands in its own kind of file (GDAL's
// virtual files, say) by implementing the four functions.
//
//   lmk::FileSource file;
//   if (lmk::Error e = file.Open("pois.lmk")) { /* e.reason */ }
//   std::string bytes = ...;
//   lmk::MemorySource memory(bytes);   // reads `bytes`, which must outlive it
#ifndef LMK_BYTE_SOURCE_H_
#define LMK_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lmk/error.h"

namespace lmk {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to `n` bytes at the current position and moves past them.
  // Returns how many were read: fewer than `n` only at the end of the data or
  // after a failure, which readError() then tells.
  virtual std::size_t Read(void* data, std::size_t n) = 0;
  // Moves to `offset` from the start; false when that is not possible.
  // Moving to or past the end is allowed: reads there return nothing.
  virtual bool Seek(std::uint64_t offset) = 0;
  // The length of the data in bytes, or -1 when it cannot be told.
  virtual std::int64_t Size() = 0;
  // True once a read failed for another reason than the end of the data.
  virtual bool readError() const = 0;
};

// Bytes in memory, not copied: they must outlive the source.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const void* data, std::size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}
  explicit MemorySource(std::string_view bytes) : MemorySource(bytes.data(), bytes.size()) {}
  // A temporary string would be gone before the first read.
  explicit MemorySource(std::string&&) = delete;

  std::size_t Read(void* data, std::size_t n) override;
  bool Seek(std::uint64_t offset) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(size_); }
  bool readError() const override { return false; }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

class FileReader;

// A file, read through a buffer; seeks inside the buffer cost nothing.
class FileSource final : public ByteSource {
 public:
  FileSource();
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // Opens `path` (bytes as the platform takes them) for reading.
  Error Open(const std::string& path);
  void Close();

  std::size_t Read(void* data, std::size_t n) override;
  bool Seek(std::uint64_t offset) override;
  std::int64_t Size() override;
  bool readError() const override;

 private:
  std::unique_ptr<FileReader> file_;
};

}  // namespace lmk

#endif  // LMK_BYTE_SOURCE_H_
