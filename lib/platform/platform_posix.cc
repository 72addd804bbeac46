#include "lib/platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lmk {

char PathSeparator() { return '/'; }

bool IsPathSeparator(char c) { return c == '/'; }

std::FILE* OpenFile(const std::string& path, const char* mode) {
  if (mode[0] != 'r' || std::strchr(mode, '+')) return std::fopen(path.c_str(), mode);
  // Opening a FIFO for reading waits for a writer; without O_NONBLOCK one
  // that has none would hang the program here. Later reads block as usual,
  // and a FIFO without a writer reads as empty.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  int flags = ::fcntl(fd, F_GETFL);
  std::FILE* file = nullptr;
  if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) file = ::fdopen(fd, mode);
  if (!file) ::close(fd);
  return file;
}

bool CreateDirectoryExclusive(const std::string& path) {
  return ::mkdir(path.c_str(), 0700) == 0;
}

bool RemoveDirectoryTree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
  bool ok = true;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (struct dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      ok = RemoveDirectoryTree(path + "/" + entry->d_name) && ok;
    }
    ::closedir(dir);
  } else {
    ok = false;
  }
  return ::rmdir(path.c_str()) == 0 && ok;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
  // A link fails when the name is taken, which a rename would not.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  // A file system without links says so; there the name is checked, then taken.
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  return PathKind::kOther;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

void UseBinaryStandardOutput() {}

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  while (struct dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    std::string full = path + "/" + entry->d_name;
    struct stat st;
    bool isDirectory = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    entries->push_back({entry->d_name, isDirectory});
  }
  ::closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return true;
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) return buffer.data();
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

std::uint64_t ProcessId() { return static_cast<std::uint64_t>(::getpid()); }

void ExitProcess(int status) {
  std::fflush(stdout);
  std::exit(status);
}

}  // namespace lmk
