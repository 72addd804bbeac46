#include "info/output_file.h"

#include "runtime/interrupts.h"
#include "lib/platform/platform.h"
#include "lib/io/unique_name.h"
#include "lmk/byte_sink.h"

namespace lmk {

namespace {

// The directory part of `path` with its separator, "" for a bare name.
std::string DirectoryOf(const std::string& path) {
  for (std::size_t i = path.size(); i-- > 0;) {
    if (IsPathSeparator(path[i])) return path.substr(0, i + 1);
  }
  return std::string();
}

bool CreatePrivateDirectory(const std::string& parent, std::string* made) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::string candidate = parent + UniqueName("LmkInfo-work-");
    {
      // Made and registered in one stretch: an interrupt removes it.
      InterruptsHeld held;
      if (CreateDirectoryExclusive(candidate)) {
        RemoveTreeOnInterrupt(candidate, "LmkInfo: " + candidate + ": could not remove this work directory\n");
        *made = candidate;
        return true;
      }
    }
    // Only a name that is taken is worth another try.
    if (KindOfPath(candidate) == PathKind::kMissing) break;
  }
  return false;
}

Error WriteAndMove(const std::string& temporary, const std::string& path, std::string_view bytes) {
  FileSink sink;
  Error opened;
  {
    InterruptsHeld held;  // made in the work directory, which an interrupt removes
    opened = sink.Open(temporary);
  }
  if (opened) return Error{ErrorKind::kOpen, 0, "cannot be created"};
  bool written = !sink.Write(bytes.data(), bytes.size());
  if (sink.Close() || !written) return Error{ErrorKind::kWrite, 0, "cannot be written"};
  switch (InstallFile(temporary, path, InstallMode::kReplace)) {
    case InstallResult::kInstalled:
      return Error();
    case InstallResult::kNotDurable:
      return Error{ErrorKind::kWrite, 0, "is in place, but its directory could not be synced to the disk"};
    default:
      return Error{ErrorKind::kWrite, 0, "cannot be written"};
  }
}

}  // namespace

Error WriteOutputFile(const std::string& path, std::string_view bytes, std::string* leftOver) {
  if (KindOfPath(path) == PathKind::kDirectory) return Error{ErrorKind::kOpen, 0, "is a directory"};
  std::string work;
  if (!CreatePrivateDirectory(DirectoryOf(path), &work)) return Error{ErrorKind::kOpen, 0, "cannot be created"};
  // The directory goes however the writing ends, out of memory included.
  struct Removal {
    const std::string& work;
    std::string* leftOver;
    ~Removal() {
      if (!RemoveDirectoryTree(work)) *leftOver = work;
      RemoveTreeOnInterrupt("");
    }
  } removal{work, leftOver};
  return WriteAndMove(work + PathSeparator() + "picture.svg", path, bytes);
}

}  // namespace lmk
