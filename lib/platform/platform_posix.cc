#include "lib/platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/platform/fault_seam.h"

namespace lmk {

namespace {

// A call the seam fails looks like a failing disk to the caller.
bool Faulted(FileCall call, std::string_view what) {
  if (!FileCallFails(call, what)) return false;
  errno = EIO;
  return true;
}

bool Faulted(FileCall call, FileHandle file) {
  if (!FileCallFails(call, file)) return false;
  errno = EIO;
  return true;
}

int Fd(FileHandle file) { return static_cast<int>(file); }

bool IsDotOrDotDot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// The directory that holds `path`'s last component.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes a directory's entries durable. A file system that cannot sync a
// directory says so with EINVAL; there nothing more can be done.
bool SyncDirectory(const std::string& path) {
  if (Faulted(FileCall::kOpen, path)) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = !Faulted(FileCall::kSync, fd) && (::fsync(fd) == 0 || errno == EINVAL);
  bool closed = !Faulted(FileCall::kClose, fd);
  ::close(fd);
  return ok && closed;
}

// One pass over a tree; false when anything in it stayed.
bool RemoveTreeOnce(const std::string& path) {
  struct stat st;
  if (Faulted(FileCall::kStat, path) || ::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return !Faulted(FileCall::kRemove, path) && ::unlink(path.c_str()) == 0;
  bool ok = true;
  DIR* dir = Faulted(FileCall::kList, path) ? nullptr : ::opendir(path.c_str());
  if (dir) {
    for (;;) {
      if (Faulted(FileCall::kList, path)) {
        ok = false;
        break;
      }
      errno = 0;
      struct dirent* entry = ::readdir(dir);
      if (!entry) {
        if (errno != 0) ok = false;
        break;
      }
      if (IsDotOrDotDot(entry->d_name)) continue;
      ok = RemoveTreeOnce(path + "/" + entry->d_name) && ok;
    }
    // Nothing written through a listing can be lost at its close.
    Faulted(FileCall::kClose, path);
    ::closedir(dir);
  } else {
    ok = false;
  }
  return !Faulted(FileCall::kRemove, path) && ::rmdir(path.c_str()) == 0 && ok;
}

// Gives `from` the name `to` unless anything has it. The one-step rename
// comes first; a file system without it gets a link (which fails on a taken
// name as well) and then loses the old name.
InstallResult MoveNoReplace(const std::string& from, const std::string& to) {
  if (Faulted(FileCall::kRename, from + " -> " + to)) return InstallResult::kMoveFailed;
#if defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return InstallResult::kInstalled;
  }
  if (errno == EEXIST) return InstallResult::kNameTaken;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) {
    return InstallResult::kMoveFailed;
  }
#endif
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (!Faulted(FileCall::kRemove, from)) ::unlink(from.c_str());
    return InstallResult::kInstalled;
  }
  if (errno == EEXIST) return InstallResult::kNameTaken;
#if defined(__EMSCRIPTEN__)
  // Emscripten's in-memory file system has no links and says so by EMLINK;
  // nothing else can take the name meanwhile in its single thread.
  if (errno == EMLINK) errno = ENOTSUP;
#endif
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return InstallResult::kMoveFailed;
  // A file system without links: the name is checked, then taken.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return InstallResult::kNameTaken;
  return ::rename(from.c_str(), to.c_str()) == 0 ? InstallResult::kInstalled : InstallResult::kMoveFailed;
}


#if defined(__linux__) && defined(O_TMPFILE)
#define LMK_UNNAMED_FILES 1

// The name by which the unnamed file `fd` can be linked without privileges.
std::string ProcessFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives the unnamed file `fd` the name `name`; errno as linkat leaves it.
bool LinkUnnamed(int fd, const std::string& name) {
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  // The empty path needs CAP_DAC_READ_SEARCH (ENOENT without it); the
  // file's entry under /proc needs none.
  if (errno != ENOENT && errno != EPERM && errno != EINVAL) return false;
  return ::linkat(AT_FDCWD, ProcessFdPath(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}
#endif

// The file `fd` holds is the one `path` names, not a link to it.
bool NamesOpenFile(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// The new file's permission bits for kReplace: the old file's, so that a
// private overlay does not become readable to others. False when they
// cannot be learnt (the old file then stays).
bool KeepPermissionBits(int fd, const std::string& to) {
  struct stat st;
  if (Faulted(FileCall::kStat, to) || ::stat(to.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return true;
  return !Faulted(FileCall::kStat, fd) && ::fchmod(fd, st.st_mode & 0777) == 0;
}

}  // namespace

char PathSeparator() { return '/'; }

bool IsPathSeparator(char c) { return c == '/'; }

FileHandle OpenFileForReading(const std::string& path) {
  if (Faulted(FileCall::kOpen, path)) return kNoFile;
  // Opening a FIFO for reading waits for a writer; without O_NONBLOCK one
  // that has none would hang here, before its kind could be told (a
  // device, too, may wait for its line). Later reads block as usual.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kNoFile;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return kNoFile;
  }
  return fd;
}

FileHandle CreateFileForWriting(const std::string& path, CreateMode mode) {
  if (Faulted(FileCall::kOpen, path)) return kNoFile;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == CreateMode::kExclusive ? O_EXCL : O_TRUNC);
  int fd = ::open(path.c_str(), flags, 0666);
  return fd < 0 ? kNoFile : fd;
}

std::int64_t ReadFromFile(FileHandle file, void* data, std::size_t n) {
  for (;;) {
    if (Faulted(FileCall::kRead, file)) return -1;
    ssize_t got = ::read(Fd(file), data, n);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

std::int64_t ReadFromFileAt(FileHandle file, std::uint64_t offset, void* data, std::size_t n) {
  for (;;) {
    if (Faulted(FileCall::kRead, file)) return -1;
    ssize_t got = ::pread(Fd(file), data, n, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

bool WriteToFile(FileHandle file, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    if (Faulted(FileCall::kWrite, file)) return false;
    ssize_t put = ::write(Fd(file), p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

void StartWriteback(FileHandle file, std::uint64_t offset, std::uint64_t n) {
#if defined(__linux__)
  ::sync_file_range(Fd(file), static_cast<off_t>(offset), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
  (void)offset;
  (void)n;
#endif
}

bool SeekFile(FileHandle file, std::uint64_t offset) {
  if (Faulted(FileCall::kSeek, file)) return false;
  return ::lseek(Fd(file), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

std::int64_t FileLength(FileHandle file) {
  struct stat st;
  if (Faulted(FileCall::kStat, file) || ::fstat(Fd(file), &st) != 0) return -1;
  // What fstat says of a pipe or a device is no length of its data.
  if (!S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool CloseFile(FileHandle file) {
  bool faulted = Faulted(FileCall::kClose, file);
  // Linux closes the descriptor even when close reports EINTR.
  bool ok = ::close(Fd(file)) == 0 || errno == EINTR;
  return ok && !faulted;
}

bool CreateDirectoryExclusive(const std::string& path) {
  if (Faulted(FileCall::kMkdir, path)) return false;
  return ::mkdir(path.c_str(), 0700) == 0;
}

bool RemoveDirectoryTree(const std::string& path) {
  // A second pass takes what a passing failure left.
  return RemoveTreeOnce(path) || RemoveTreeOnce(path);
}

InstallResult InstallFile(const std::string& from, const std::string& to, InstallMode mode) {
  if (Faulted(FileCall::kOpen, from)) return InstallResult::kWriteFailed;
  // Read-only is enough to sync, and works whatever mode the umask gave.
  int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return InstallResult::kWriteFailed;
  bool ok = mode != InstallMode::kReplace || KeepPermissionBits(fd, to);
  ok = ok && !Faulted(FileCall::kSync, fd) && ::fsync(fd) == 0;
  bool closeFaulted = Faulted(FileCall::kClose, fd);
  ok = ::close(fd) == 0 && !closeFaulted && ok;
  if (!ok) return InstallResult::kWriteFailed;

  InstallResult result;
  if (mode == InstallMode::kReplace) {
    bool moved = !Faulted(FileCall::kRename, from + " -> " + to) && ::rename(from.c_str(), to.c_str()) == 0;
    result = moved ? InstallResult::kInstalled : InstallResult::kMoveFailed;
  } else {
    result = MoveNoReplace(from, to);
  }
  if (result != InstallResult::kInstalled) return result;
  return SyncDirectory(DirectoryOf(to)) ? InstallResult::kInstalled : InstallResult::kNotDurable;
}

FileHandle CreateUnnamedFile(const std::string& beside, bool* offered) {
#if defined(LMK_UNNAMED_FILES)
  *offered = true;
  if (Faulted(FileCall::kOpen, beside)) return kNoFile;
  int fd = ::open(DirectoryOf(beside).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) {
    // A file system without unnamed files refuses them with EOPNOTSUPP; a
    // kernel that does not know the flag opens the directory (EISDIR).
    *offered = errno != EOPNOTSUPP && errno != ENOTSUP && errno != EISDIR && errno != EINVAL && errno != ENOSYS;
    return kNoFile;
  }
  // Without /proc it could not be named at the end; a named file can.
  struct stat st;
  if (::stat(ProcessFdPath(fd).c_str(), &st) != 0) {
    ::close(fd);
    *offered = false;
    return kNoFile;
  }
  // Nobody else can reach it yet, so the lock is free; it keeps a sweep
  // (RemoveFileIfUnlocked) off the hidden name kReplace gives it for a
  // moment. Where there are no locks, that moment is unguarded.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  return fd;
#else
  (void)beside;
  *offered = false;
  return kNoFile;
#endif
}

InstallResult InstallUnnamedFile(FileHandle file, const std::string& to, const std::string& hidden, InstallMode mode) {
#if defined(LMK_UNNAMED_FILES)
  int fd = Fd(file);
  bool ok = mode != InstallMode::kReplace || KeepPermissionBits(fd, to);
  if (!ok || Faulted(FileCall::kSync, fd) || ::fsync(fd) != 0) return InstallResult::kWriteFailed;
  // A link fails when anything has the name, so neither step touches
  // anything of the user's.
  const std::string& name = mode == InstallMode::kReplace ? hidden : to;
  if (Faulted(FileCall::kRename, "(unnamed) -> " + name)) return InstallResult::kMoveFailed;
  if (!LinkUnnamed(fd, name)) return errno == EEXIST ? InstallResult::kNameTaken : InstallResult::kMoveFailed;
  if (mode == InstallMode::kReplace) {
    if (Faulted(FileCall::kRename, hidden + " -> " + to) || ::rename(hidden.c_str(), to.c_str()) != 0) {
      if (!Faulted(FileCall::kRemove, hidden)) ::unlink(hidden.c_str());
      return InstallResult::kMoveFailed;
    }
  }
  return SyncDirectory(DirectoryOf(to)) ? InstallResult::kInstalled : InstallResult::kNotDurable;
#else
  (void)file;
  (void)to;
  (void)hidden;
  (void)mode;
  errno = ENOTSUP;
  return InstallResult::kMoveFailed;
#endif
}

FileHandle LockFile(const std::string& path, bool* lost) {
  *lost = false;
  if (Faulted(FileCall::kOpen, path)) return kNoFile;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *lost = errno == ENOENT;
    return kNoFile;
  }
  // Waits only for a sweep that is about to remove it (RemoveFileIfUnlocked
  // holds its lock for a moment); afterwards the name tells which it was.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return kNoFile;
    }
  }
  if (!NamesOpenFile(fd, path)) {
    ::close(fd);
    *lost = true;
    return kNoFile;
  }
  return fd;
}

bool RemoveFileIfUnlocked(const std::string& path) {
  if (Faulted(FileCall::kOpen, path)) return false;
  // Never waits: not for a FIFO's writer, not for a lock.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                 NamesOpenFile(fd, path) && !Faulted(FileCall::kRemove, path) && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

bool RemoveFile(const std::string& path) {
  if (Faulted(FileCall::kRemove, path)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool NameTaken(const std::string& path) {
  struct stat st;
  if (Faulted(FileCall::kStat, path)) return false;
  return ::lstat(path.c_str(), &st) == 0;
}

namespace {

PathKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return PathKind::kFile;
  if (S_ISDIR(mode)) return PathKind::kDirectory;
  if (S_ISFIFO(mode)) return PathKind::kPipe;
  if (S_ISSOCK(mode)) return PathKind::kSocket;
  return PathKind::kDevice;
}

}  // namespace

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  if (Faulted(FileCall::kStat, path) || ::stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  return KindOfMode(st.st_mode);
}

PathKind KindOfOpenFile(FileHandle file) {
  struct stat st;
  if (Faulted(FileCall::kStat, file) || ::fstat(Fd(file), &st) != 0) return PathKind::kMissing;
  return KindOfMode(st.st_mode);
}

bool AwaitPipeWriter(FileHandle file) {
  struct stat st;
  if (::fstat(Fd(file), &st) != 0) return false;
  if (!S_ISFIFO(st.st_mode)) return true;
  // A FIFO opened without a writer reports neither data nor a hang-up until
  // one comes: the first writer's bytes, or its close, end the wait.
  for (;;) {
    struct pollfd wait = {Fd(file), POLLIN, 0};
    int n = ::poll(&wait, 1, -1);
    if (n > 0) return (wait.revents & (POLLERR | POLLNVAL)) == 0;
    if (n < 0 && errno != EINTR) return false;
  }
}

namespace {

// strerror_r comes in two forms: the GNU one returns the text, the POSIX one
// writes it into the buffer and returns 0.
[[maybe_unused]] const char* ErrorText(const char* text, const char*) { return text; }
[[maybe_unused]] const char* ErrorText(int result, const char* buffer) { return result == 0 ? buffer : "unknown error"; }

}  // namespace

std::string LastErrorText() {
  int error = errno;
  char buffer[256] = "";
  return ErrorText(::strerror_r(error, buffer, sizeof(buffer)), buffer);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  if (Faulted(FileCall::kStat, a) || ::stat(a.c_str(), &first) != 0) return false;
  if (Faulted(FileCall::kStat, b) || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

void UseBinaryStandardOutput() {}

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  if (Faulted(FileCall::kList, path)) return false;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  bool ok = true;
  for (;;) {
    if (Faulted(FileCall::kList, path)) {
      ok = false;
      break;
    }
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (!entry) {
      ok = errno == 0;
      break;
    }
    if (IsDotOrDotDot(entry->d_name)) continue;
    std::string full = path + "/" + entry->d_name;
    struct stat st;
    bool isDirectory = !Faulted(FileCall::kStat, full) && ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    entries->push_back({entry->d_name, isDirectory});
  }
  Faulted(FileCall::kClose, path);
  ::closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return ok;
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

}  // namespace lmk
