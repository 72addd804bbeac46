// A recorder of the system calls that make a file durable, preloaded
// (LD_PRELOAD) into a program under test: it sees the program's own write,
// fsync, rename and link calls as they reach the C library, whatever the
// program's layers believe they did. One line per call that succeeded is
// appended to the file named by LMK_SYNC_LOG:
//
//   write <dev>:<inode>                   data written to a regular file
//   sync <dev>:<inode>                    fsync or fdatasync of a file or directory
//   move <dev>:<inode> <dev>:<inode> <name>  the file took the name <name>
//                                         (rename or link) in that directory
//
// Files are told apart by device and inode, so that names that change on
// the way do not matter.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int LogFile() {
  static int fd = [] {
    const char* path = getenv("LMK_SYNC_LOG");
    return path ? static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600))
                : -1;
  }();
  return fd;
}

// One line in one write: lines of several threads do not mix.
void Log(const char* format, ...) {
  int fd = LogFile();
  if (fd < 0) return;
  char line[4200];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  if (n > 0) syscall(SYS_write, fd, line, static_cast<size_t>(n) < sizeof(line) ? n : sizeof(line) - 1);
}

void LogSync(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0) {
    Log("sync %llu:%llu\n", static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
  }
}

// The directory that receives `name`, relative to `dirfd`.
bool TargetDirectory(int dirfd, const char* name, struct stat* st) {
  const char* slash = strrchr(name, '/');
  if (!slash) return dirfd == AT_FDCWD ? stat(".", st) == 0 : fstat(dirfd, st) == 0;
  char directory[4096];
  size_t length = slash == name ? 1 : static_cast<size_t>(slash - name);
  if (length >= sizeof(directory)) return false;
  memcpy(directory, name, length);
  directory[length] = '\0';
  return fstatat(dirfd, directory, st, 0) == 0;
}

// The source, seen before the call (a rename takes its old name away).
struct Source {
  bool known;
  struct stat st;
};

Source Before(int dirfd, const char* from, int flags = 0) {
  Source s;
  // A link of an open file names it by its descriptor (AT_EMPTY_PATH) or
  // by its entry under /proc, which is followed (AT_SYMLINK_FOLLOW).
  int how = (flags & AT_EMPTY_PATH) | ((flags & AT_SYMLINK_FOLLOW) ? 0 : AT_SYMLINK_NOFOLLOW);
  s.known = fstatat(dirfd, from, &s.st, how) == 0;
  return s;
}

void LogMove(const Source& source, int dirfd, const char* to) {
  struct stat directory;
  if (!source.known || !TargetDirectory(dirfd, to, &directory)) return;
  const char* slash = strrchr(to, '/');
  Log("move %llu:%llu %llu:%llu %s\n", static_cast<unsigned long long>(source.st.st_dev),
      static_cast<unsigned long long>(source.st.st_ino), static_cast<unsigned long long>(directory.st_dev),
      static_cast<unsigned long long>(directory.st_ino), slash ? slash + 1 : to);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t n) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  ssize_t put = next(fd, data, n);
  struct stat st;
  if (put > 0 && fd != LogFile() && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    Log("write %llu:%llu\n", static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
  }
  return put;
}

int fsync(int fd) {
  static auto next = Next<int (*)(int)>("fsync");
  int result = next(fd);
  if (result == 0) LogSync(fd);
  return result;
}

int fdatasync(int fd) {
  static auto next = Next<int (*)(int)>("fdatasync");
  int result = next(fd);
  if (result == 0) LogSync(fd);
  return result;
}

int rename(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  Source source = Before(AT_FDCWD, from);
  int result = next(from, to);
  if (result == 0) LogMove(source, AT_FDCWD, to);
  return result;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  Source source = Before(fromDir, from);
  int result = next(fromDir, from, toDir, to);
  if (result == 0) LogMove(source, toDir, to);
  return result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  static auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  Source source = Before(fromDir, from);
  int result = next(fromDir, from, toDir, to, flags);
  if (result == 0) LogMove(source, toDir, to);
  return result;
}

int link(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("link");
  Source source = Before(AT_FDCWD, from);
  int result = next(from, to);
  if (result == 0) LogMove(source, AT_FDCWD, to);
  return result;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  static auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  Source source = Before(fromDir, from, flags);
  int result = next(fromDir, from, toDir, to, flags);
  if (result == 0) LogMove(source, toDir, to);
  return result;
}

}  // extern "C"
