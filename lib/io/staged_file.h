// A file that takes its name only when it is whole: written under a new
// hidden name in the target's directory (created exclusively, so that
// nothing that has that name is touched), then given the target's name the
// durable way (InstallFile: synced, moved in one step, the directory synced).
// Until then, and when anything fails, whatever has the target's name stays
// as it was, and the temporary file goes again. (A program that handles
// interrupts registers temporary() for removal itself.)
//
//   StagedFile staged;
//   if (!staged.Begin("pois.lmk", ".LmkBuild-")) ...;   // cannot be created
//   ... write to staged.writer() or staged.sink() ...
//   switch (staged.Install(InstallMode::kReplace)) { ... }
#ifndef LMK_LIB_IO_STAGED_FILE_H_
#define LMK_LIB_IO_STAGED_FILE_H_

#include <cstddef>
#include <string>

#include "lib/io/file_writer.h"
#include "lib/platform/platform.h"
#include "lmk/byte_sink.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class StagedFile {
 public:
  explicit StagedFile(std::size_t bufferSize = 1 << 20) : writer_(bufferSize) {}
  ~StagedFile() { Abandon(); }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the temporary file for `target`, named `stem`, this process's
  // id, a number and ".tmp". False when no such file can be created.
  bool Begin(const std::string& target, const std::string& stem);

  FileWriter& writer() { return writer_; }
  const FileWriter& writer() const { return writer_; }
  ByteSink* sink() { return &writer_; }
  // The temporary file's name, empty when there is none.
  const std::string& temporary() const { return temporary_; }

  // Flushes and closes the temporary file; false when anything written to it
  // was lost.
  bool Close() { return writer_.Close(); }

  // Closes the temporary file, if still open, and gives it the target's
  // name; kWriteFailed also when a write or the close failed. kInstalled and
  // kNotDurable leave the new file at the target; after any other result
  // the temporary file is gone.
  InstallResult Install(InstallMode mode);

  // Removes the temporary file, if there is one.
  void Abandon();

 private:
  FileWriter writer_;
  std::string target_;
  std::string temporary_;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_IO_STAGED_FILE_H_
