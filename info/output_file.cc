#include "info/output_file.h"

#include "lib/io/staged_file.h"
#include "lib/platform/platform.h"
#include "runtime/interrupts.h"

namespace lmk {

namespace {

Error Written(InstallResult result) {
  switch (result) {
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
  StagedFile staged;
  std::string temporary;
  {
    // Made and registered in one stretch: an interrupt removes it.
    InterruptsHeld held;
    if (!staged.Begin(path, ".LmkInfo-", StagedFile::Staging::kUnnamed)) {
      return Error{ErrorKind::kOpen, 0, "cannot be created"};
    }
    temporary = staged.temporary();
    RemoveFileOnInterrupt(temporary);
  }
  bool written = staged.writer().Put(bytes.data(), bytes.size());
  written = staged.Close() && written;
  InstallResult result = InstallResult::kWriteFailed;
  {
    // An unnamed file has a hidden name for a moment before it takes the
    // picture's; an interrupt waits until it has the picture's or is gone.
    InterruptsHeld held;
    if (written) result = staged.Install(InstallMode::kReplace);
    // The file goes however the writing ends.
    staged.Abandon();
    ForgetFileOnInterrupt(temporary);
  }
  // When it is there still, it is named.
  if (!temporary.empty() && NameTaken(temporary)) *leftOver = temporary;
  return Written(result);
}

}  // namespace lmk
