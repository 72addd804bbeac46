// A file that takes its name only when it is whole: written beside the
// target, then given the target's name the durable way (synced, named in one
// step, the directory synced). Until then, and when anything fails, whatever
// has the target's name stays as it was, and the new file goes again.
//
// Staging says how the new file is held while it is written:
//   kNamed       under a new hidden name, created exclusively, so that nothing
//                that has that name is touched (LmkBuild's library sink). A
//                program that handles interrupts registers temporary() for
//                removal itself.
//   kUnnamed     as a file without a name where the system makes such files
//                (Linux's O_TMPFILE): a process killed while it writes leaves
//                nothing behind. It is named only at the install: linked to
//                the target's name when nothing may be replaced (which fails
//                when the name is taken), else linked to a hidden name and
//                moved over the target. Elsewhere as kLockedName.
//   kLockedName  as kNamed, with a lock held on the file while it is written;
//                files of the stem's pattern in that directory that nobody
//                holds a lock on (left by a process that was killed) are
//                removed first. (kUnnamed sweeps the same way, for what
//                earlier runs left.)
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
  enum class Staging { kNamed, kUnnamed, kLockedName };

  explicit StagedFile(std::size_t bufferSize = 1 << 20) : writer_(bufferSize) {}
  ~StagedFile() { Abandon(); }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the temporary file for `target`; a hidden name it has or takes
  // is `stem`, this process's id, a dash, a number and ".tmp". False when no
  // such file can be created.
  bool Begin(const std::string& target, const std::string& stem, Staging staging = Staging::kNamed);

  FileWriter& writer() { return writer_; }
  const FileWriter& writer() const { return writer_; }
  ByteSink* sink() { return &writer_; }
  // The temporary file's name, empty when there is none (an unnamed file
  // has none).
  const std::string& temporary() const { return temporary_; }
  // True while an unnamed file is being written.
  bool unnamed() const { return unnamed_; }

  // Flushes and closes the temporary file (an unnamed one stays open, out
  // of the writer's reach, until the install); false when anything written
  // to it was lost.
  bool Close();

  // Closes the temporary file, if still open, and gives it the target's
  // name; kWriteFailed also when a write or the close failed. kInstalled and
  // kNotDurable leave the new file at the target; after any other result
  // the temporary file is gone.
  InstallResult Install(InstallMode mode);

  // Removes the temporary file, if there is one.
  void Abandon();

 private:
  InstallResult InstallUnnamed(InstallMode mode);
  void ReleaseHandles();

  FileWriter writer_;
  std::string target_;
  std::string stem_;
  std::string temporary_;
  bool unnamed_ = false;
  FileHandle closedUnnamed_ = kNoFile;  // the unnamed file after Close
  FileHandle lock_ = kNoFile;           // kLockedName: held until the file has its name or is gone
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_IO_STAGED_FILE_H_
