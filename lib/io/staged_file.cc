#include "lib/io/staged_file.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "lib/io/unique_name.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

// The directory part of `target` with its separator, "" for a bare name.
std::string DirectoryPrefix(const std::string& target) {
  std::size_t directory = 0;
  for (std::size_t i = target.size(); i > 0; --i) {
    if (IsPathSeparator(target[i - 1])) {
      directory = i;
      break;
    }
  }
  // "C:name" on Windows: the drive's current directory.
  if (directory == 0 && PathSeparator() == '\\' && target.size() >= 2 && target[1] == ':') directory = 2;
  return target.substr(0, directory);
}

// A hidden name of fixed length in the target's directory, so that the file
// can take its name there in one step, however long the target's own name.
std::string TemporaryName(const std::string& target, const std::string& stem) {
  return DirectoryPrefix(target) + UniqueName(stem) + ".tmp";
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// True for the names TemporaryName makes of `stem`: stem, digits, a dash,
// digits, ".tmp".
bool IsTemporaryName(std::string_view name, std::string_view stem) {
  constexpr std::string_view kEnd = ".tmp";
  if (name.size() <= stem.size() + kEnd.size() || !name.starts_with(stem) || !name.ends_with(kEnd)) return false;
  std::string_view numbers = name.substr(stem.size(), name.size() - stem.size() - kEnd.size());
  std::size_t dash = numbers.find('-');
  return dash != std::string_view::npos && AllDigits(numbers.substr(0, dash)) && AllDigits(numbers.substr(dash + 1));
}

// Removes the temporary files of `stem` beside `target` that no writer holds
// a lock on: a process that was killed while it wrote one left it there.
// Only a tidying: what cannot be listed or removed stays.
void RemoveAbandonedFiles(const std::string& target, const std::string& stem) {
  const std::string prefix = DirectoryPrefix(target);
  std::vector<DirectoryEntry> entries;
  if (!ListDirectory(prefix.empty() ? "." : prefix, &entries)) return;
  for (const DirectoryEntry& entry : entries) {
    if (!entry.isDirectory && IsTemporaryName(entry.name, stem)) RemoveFileIfUnlocked(prefix + entry.name);
  }
}

}  // namespace

bool StagedFile::Begin(const std::string& target, const std::string& stem, Staging staging) {
  Abandon();
  target_ = target;
  stem_ = stem;
  if (staging != Staging::kNamed) RemoveAbandonedFiles(target, stem);
  if (staging == Staging::kUnnamed) {
    bool offered = false;
    FileHandle file = CreateUnnamedFile(target, &offered);
    if (file != kNoFile) {
      // Its messages name the file it is to become: it has no other name.
      writer_.Adopt(file, target);
      unnamed_ = true;
      return true;
    }
    if (offered) return false;
  }
  for (int attempt = 0; attempt < 50; ++attempt) {
    // Known before the file exists, so that nothing can leave it unknown.
    temporary_ = TemporaryName(target, stem);
    if (writer_.Open(temporary_, CreateMode::kExclusive)) {
      if (staging == Staging::kNamed) return true;
      bool lost = false;
      lock_ = LockFile(temporary_, &lost);
      // Without locks (a file system that has none) it is written as a
      // kNamed file is.
      if (!lost) return true;
      // Another run's sweep took it in the moment before the lock.
      writer_.Close();
      temporary_.clear();
      continue;
    }
    bool taken = NameTaken(temporary_);
    temporary_.clear();
    // Only a name that is taken is worth another try.
    if (!taken) break;
  }
  return false;
}

bool StagedFile::Close() {
  if (!unnamed_) return writer_.Close();
  if (!writer_.isOpen()) return false;
  closedUnnamed_ = writer_.Release();
  return !writer_.failed();
}

InstallResult StagedFile::Install(InstallMode mode) {
  if (unnamed_) return InstallUnnamed(mode);
  if (temporary_.empty()) return InstallResult::kWriteFailed;
  // After a Close, bytes written since have no file to go to: Flush fails.
  bool written = writer_.isOpen() ? writer_.Close() : writer_.Flush();
  InstallResult result = written ? InstallFile(temporary_, target_, mode) : InstallResult::kWriteFailed;
  if (result == InstallResult::kInstalled || result == InstallResult::kNotDurable) {
    temporary_.clear();
    ReleaseHandles();
  } else {
    Abandon();
  }
  return result;
}

InstallResult StagedFile::InstallUnnamed(InstallMode mode) {
  if (writer_.isOpen()) closedUnnamed_ = writer_.Release();
  // After a Close, bytes written since have no file to go to: Flush fails.
  bool written = writer_.Flush() && closedUnnamed_ != kNoFile;
  InstallResult result = InstallResult::kWriteFailed;
  for (int attempt = 0; written && attempt < 50; ++attempt) {
    result = InstallUnnamedFile(closedUnnamed_, target_, TemporaryName(target_, stem_), mode);
    // Only kReplace's hidden name can be taken; another one is tried.
    if (mode == InstallMode::kNoReplace || result != InstallResult::kNameTaken) break;
    result = InstallResult::kMoveFailed;
  }
  // Unless it was named, closing it is all it takes for it to go.
  Abandon();
  return result;
}

void StagedFile::ReleaseHandles() {
  if (writer_.isOpen()) writer_.Close();
  if (closedUnnamed_ != kNoFile) CloseFile(closedUnnamed_);
  closedUnnamed_ = kNoFile;
  unnamed_ = false;
  if (lock_ != kNoFile) CloseFile(lock_);
  lock_ = kNoFile;
}

void StagedFile::Abandon() {
  if (writer_.isOpen()) writer_.Close();
  // Removed while still locked, so that no sweep takes it for abandoned.
  if (!temporary_.empty()) RemoveFile(temporary_);
  temporary_.clear();
  ReleaseHandles();
}

LMK_END_NAMESPACE
