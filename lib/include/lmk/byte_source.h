// Where the library reads bytes from: a small interface with file and memory
// implementations. Reads name their offset, as pread does; a source keeps no
// position of its own, so any number of readers may read one source, each
// at its own offsets. Another program hands in its own kind of file (GDAL's
// virtual files, say) by implementing the two functions ReadAt and Size.
//
//   lmk::FileSource file;
//   if (lmk::Error e = file.Open("pois.lmk")) { /* e.reason */ }
//   std::string bytes = ...;
//   lmk::MemorySource memory(bytes);   // reads `bytes`, which must outlive it
//
// Threads: the readers, queries, checks and sinks of the library are each
// for one thread at a time. A FileSource and a MemorySource may be shared:
// several threads may call ReadAt on one of them at once, each thread with a
// reader of its own.
#ifndef LMK_BYTE_SOURCE_H_
#define LMK_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lmk/error.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class LMK_API ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to `n` bytes from `offset` on into `data` and returns how many
  // it read: fewer than `n` only at the end of the data (none at or past
  // it). A read that failed is an Error (kRead, with the system's words
  // where the system gave some).
  //
  // A stream (a pipe, say) takes rising offsets only: an offset beyond the
  // bytes read so far reads and drops the bytes in between; one behind them
  // is an Error of kind kSeek. Readers stop at the first short read of it.
  [[nodiscard]] virtual Result<std::size_t> ReadAt(std::uint64_t offset, void* data, std::size_t n) = 0;
  // The length of the data in bytes; -1 for a stream, whose length is known
  // only once it has been read to its end.
  [[nodiscard]] virtual std::int64_t Size() const = 0;

  // How many bytes a reader takes at once where it begins to read at a new
  // offset; its reads grow from there while it reads straight on. A page
  // costs a file read with pread little more than a record head does. A
  // source whose every byte costs (a file over a network) may say less.
  [[nodiscard]] virtual std::size_t readAhead() const { return 4096; }
};

// Bytes in memory, not copied: they must outlive the source.
class LMK_API MemorySource final : public ByteSource {
 public:
  MemorySource(const void* data, std::size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}
  explicit MemorySource(std::string_view bytes) : MemorySource(bytes.data(), bytes.size()) {}
  // A temporary string would be gone before the first read.
  explicit MemorySource(std::string&&) = delete;

  [[nodiscard]] Result<std::size_t> ReadAt(std::uint64_t offset, void* data, std::size_t n) override;
  [[nodiscard]] std::int64_t Size() const override { return static_cast<std::int64_t>(size_); }

 private:
  const unsigned char* data_;
  std::size_t size_;
};

// A file, read where each call says. A regular file is read with pread (on
// Windows, ReadFile at an offset): nothing is buffered here, since every
// reader keeps its own buffer, and any number of threads may read at once.
// A pipe (a FIFO) opens as a stream, once a writer has opened it; a
// directory, a device or a socket does not open.
class LMK_API FileSource final : public ByteSource {
 public:
  FileSource();
  ~FileSource() override;
  FileSource(FileSource&& other) noexcept;
  FileSource& operator=(FileSource&& other) noexcept;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // Opens `path` (bytes as the platform takes them) for reading; an open
  // file is closed first. kOpen with the system's words when it cannot be
  // opened, and with "is a directory", "is a device" or "is a socket" for
  // those.
  [[nodiscard]] Error Open(const std::string& path);
  // Closes the file; reads then fail. Not while another thread reads.
  void Close();

  bool isOpen() const { return file_ != -1; }
  // True for a pipe: its length is unknown and it is read in
  // rising offsets only.
  bool isStream() const { return stream_ != nullptr; }

  [[nodiscard]] Result<std::size_t> ReadAt(std::uint64_t offset, void* data, std::size_t n) override;
  // A regular file's length when it was opened (reads take what it holds
  // when they are made); -1 for a stream or when nothing is open.
  [[nodiscard]] std::int64_t Size() const override { return size_; }

 private:
  struct Stream;

  std::intptr_t file_ = -1;  // the platform's handle
  std::int64_t size_ = -1;
  std::unique_ptr<Stream> stream_;  // a stream's position, behind a lock
};

LMK_END_NAMESPACE

#endif  // LMK_BYTE_SOURCE_H_
