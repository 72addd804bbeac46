#include "builder/icon_file.h"

#include <cstdio>

#include "runtime/interrupts.h"
#include "lib/platform/platform.h"

namespace lmk {

IconResult WriteIconFile(const std::string& path, const std::string& workPath) {
  FileHandle existing = OpenFileForReading(path);
  if (existing != kNoFile) {
    CloseFile(existing);
    std::printf("File \"%s\" already exists, not overwritten\n", path.c_str());
    return IconResult::kKept;
  }
  std::printf("Creating file \"%s\"\n", path.c_str());
  FileHandle file;
  {
    InterruptsHeld held;  // made in the work directory (category_slot.cc)
    file = CreateFileForWriting(workPath, CreateMode::kTruncate);
  }
  if (file == kNoFile) {
    std::printf("Error, could not create file %s\n", path.c_str());
    return IconResult::kNotCreated;
  }
  bool ok = WriteToFile(file, kIconBytes, kIconSize);
  ok = CloseFile(file) && ok;
  InstallResult installed = ok ? InstallFile(workPath, path, InstallMode::kNoReplace) : InstallResult::kWriteFailed;
  if (installed != InstallResult::kInstalled) RemoveFile(workPath);
  switch (installed) {
    case InstallResult::kInstalled:
      return IconResult::kWritten;
    case InstallResult::kNameTaken:
      // Another run made it meanwhile; that icon is as good.
      return IconResult::kKept;
    case InstallResult::kMoveFailed:
      std::printf("Error, could not create file %s\n", path.c_str());
      return IconResult::kNotCreated;
    case InstallResult::kWriteFailed:
    case InstallResult::kNotDurable:
      // Not durable: the icon is in place and whole, but may not survive a
      // power cut.
      break;
  }
  std::printf("Error, could not write file %s\n", path.c_str());
  return IconResult::kWriteFailed;
}

}  // namespace lmk
