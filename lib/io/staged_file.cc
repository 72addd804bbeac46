#include "lib/io/staged_file.h"

#include "lib/io/unique_name.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

// A hidden name of fixed length in the target's directory, so that the file
// can take its name there in one step, however long the target's own name.
std::string TemporaryName(const std::string& target, const std::string& stem) {
  std::size_t directory = 0;
  for (std::size_t i = target.size(); i > 0; --i) {
    if (IsPathSeparator(target[i - 1])) {
      directory = i;
      break;
    }
  }
  // "C:name" on Windows: the drive's current directory.
  if (directory == 0 && PathSeparator() == '\\' && target.size() >= 2 && target[1] == ':') directory = 2;
  return target.substr(0, directory) + UniqueName(stem) + ".tmp";
}

}  // namespace

bool StagedFile::Begin(const std::string& target, const std::string& stem) {
  Abandon();
  target_ = target;
  for (int attempt = 0; attempt < 50; ++attempt) {
    // Known before the file exists, so that nothing can leave it unknown.
    temporary_ = TemporaryName(target, stem);
    if (writer_.Open(temporary_, CreateMode::kExclusive)) return true;
    bool taken = NameTaken(temporary_);
    temporary_.clear();
    // Only a name that is taken is worth another try.
    if (!taken) break;
  }
  return false;
}

InstallResult StagedFile::Install(InstallMode mode) {
  if (temporary_.empty()) return InstallResult::kWriteFailed;
  // After a Close, bytes written since have no file to go to: Flush fails.
  bool written = writer_.isOpen() ? writer_.Close() : writer_.Flush();
  InstallResult result = written ? InstallFile(temporary_, target_, mode) : InstallResult::kWriteFailed;
  if (result == InstallResult::kInstalled || result == InstallResult::kNotDurable) {
    temporary_.clear();
  } else {
    Abandon();
  }
  return result;
}

void StagedFile::Abandon() {
  if (writer_.isOpen()) writer_.Close();
  if (temporary_.empty()) return;
  RemoveFile(temporary_);
  temporary_.clear();
}

LMK_END_NAMESPACE
