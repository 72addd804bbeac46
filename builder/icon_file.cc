#include "builder/icon_file.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "lmk/byte_source.h"
#include "runtime/interrupts.h"
#include "lib/platform/platform.h"

namespace lmk {

IconResult WriteIconFile(const std::string& path, const std::string& workPath, const unsigned char* bytes) {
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
  bool ok = WriteToFile(file, bytes, kIconSize);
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

namespace {

// A BMP of 22 x 22 pixels takes at most a few kilobytes; anything much
// larger is refused before it is read.
constexpr std::int64_t kLargestIconFile = 1 << 20;

}  // namespace

bool ReadIconOption(const std::string& bmp, BmpIcon* icon) {
  auto fail = [&](const std::string& why) {
    std::printf("Error, icon %s: %s\n", bmp.c_str(), why.c_str());
    return false;
  };
  FileSource file;
  if (Error e = file.Open(bmp)) {
    // The name is in the line already.
    const std::string named = "cannot open " + bmp + ": ";
    return fail(e.reason.rfind(named, 0) == 0 ? "cannot be opened: " + e.reason.substr(named.size()) : e.reason);
  }
  const std::int64_t size = file.Size();
  if (size < 0) return fail("is no regular file");
  if (size > kLargestIconFile) return fail("is " + std::to_string(size) + " bytes long, too large for a BMP of 22 x 22 pixels");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  Result<std::size_t> got = file.ReadAt(0, bytes.data(), bytes.size());
  if (!got.ok()) return fail(got.error().reason);
  bytes.resize(*got);
  Result<BmpIcon> made = IconFromBmp(bytes);
  if (!made.ok()) return fail(made.error().reason);
  *icon = *made;
  if (icon->reduced()) {
    std::printf("Note: icon %s has %d colours, reduced to 16\n", bmp.c_str(), icon->colours);
  }
  return true;
}

}  // namespace lmk
