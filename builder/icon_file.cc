#include "builder/icon_file.h"

#include <cstdio>

#include "lib/platform/platform.h"

namespace lmk {

IconResult WriteIconFile(const std::string& path, const std::string& workPath) {
  if (std::FILE* existing = OpenFile(path, "rb")) {
    std::fclose(existing);
    std::printf("File \"%s\" already exists, not overwritten\n", path.c_str());
    return IconResult::kKept;
  }
  std::printf("Creating file \"%s\"\n", path.c_str());
  std::FILE* file = OpenFile(workPath, "wb");
  if (!file) {
    std::printf("Error, could not create file %s\n", path.c_str());
    return IconResult::kNotCreated;
  }
  bool ok = std::fwrite(kIconBytes, 1, kIconSize, file) == kIconSize;
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    std::printf("Error, could not write file %s\n", path.c_str());
    RemoveFile(workPath);
    return IconResult::kWriteFailed;
  }
  if (!MoveFileNoReplace(workPath, path)) {
    RemoveFile(workPath);
    // Another run may have made it meanwhile; that icon is as good.
    if (KindOfPath(path) != PathKind::kMissing) return IconResult::kKept;
    std::printf("Error, could not create file %s\n", path.c_str());
    return IconResult::kNotCreated;
  }
  return IconResult::kWritten;
}

}  // namespace lmk
