// Where the library writes bytes to: a small interface with file and memory
// implementations.
//
//   lmk::MemorySink memory;            // memory.bytes() holds what was written
//   lmk::FileSink file;
//   if (lmk::Error e = file.Open("pois.lmk")) { ... }
//   ... write ...
//   if (lmk::Error e = file.Close()) { /* a write, flush or close failed */ }
//
//   lmk::ReplacingFileSink overlay;    // pois.lmk changes only at Commit
//   if (lmk::Error e = overlay.Open("pois.lmk")) { ... }
//   ... write ...
//   if (lmk::Error e = overlay.Commit()) { /* pois.lmk is as it was */ }
#ifndef LMK_BYTE_SINK_H_
#define LMK_BYTE_SINK_H_

#include <cstddef>
#include <memory>
#include <string>

#include "lmk/error.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class LMK_API ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Appends `n` bytes; an Error (kWrite, or kOutOfMemory) when they could
  // not all be written. After a failure the sink's bytes are incomplete.
  virtual Error Write(const void* data, std::size_t n) = 0;
};

class LMK_API MemorySink final : public ByteSink {
 public:
  Error Write(const void* data, std::size_t n) override;
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

class FileWriter;
class StagedFile;

// A file, written through a buffer. Open creates or empties it; Close tells
// whether every byte reached the system. (To replace a file of the user's,
// ReplacingFileSink below is the safe way.)
class LMK_API FileSink final : public ByteSink {
 public:
  FileSink();
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  Error Open(const std::string& path);
  Error Write(const void* data, std::size_t n) override;
  // Flushes and closes; kWrite when any write, the flush or the close failed.
  Error Close();

 private:
  std::unique_ptr<FileWriter> file_;
};

// A file that takes its name only once it is whole and on the disk, as
// LmkBuild finishes an overlay: the bytes go to a new hidden file in the
// same directory, and Commit syncs it, moves it over the name in one step
// (a file that had the name is replaced, keeping its permission bits) and
// syncs the directory. Until then, when anything fails, and when the sink
// goes without Commit, the name holds what it held before (or nothing), and
// the hidden file is removed.
class LMK_API ReplacingFileSink final : public ByteSink {
 public:
  ReplacingFileSink();
  ~ReplacingFileSink() override;
  ReplacingFileSink(const ReplacingFileSink&) = delete;
  ReplacingFileSink& operator=(const ReplacingFileSink&) = delete;

  // kOpen when the hidden file cannot be created (a missing directory, say).
  Error Open(const std::string& path);
  Error Write(const void* data, std::size_t n) override;
  // kWrite when a write, the sync or the move failed: the name is as it was.
  // Also kWrite, with the new file in place, when only the directory could
  // not be synced: the name may then not survive a power cut.
  Error Commit();

 private:
  std::unique_ptr<StagedFile> file_;
  std::string path_;
};

LMK_END_NAMESPACE

#endif  // LMK_BYTE_SINK_H_
