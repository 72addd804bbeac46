#include "runtime/interrupts.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#else
#include <dirent.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstring>

namespace lmk {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// What the handler removes. Changed only while interrupts are held, so the
// handler never sees a half-made path.
std::atomic<char*> gTree{nullptr};
std::atomic<char*> gTreeFailure{nullptr};
std::atomic<char*> gFile{nullptr};

thread_local int gHeldDepth = 0;
thread_local sigset_t gSavedMask;

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kInterrupts) sigaddset(&set, s);
  return set;
}

char* Copy(const std::string& text) {
  if (text.empty()) return nullptr;
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void Replace(std::atomic<char*>* slot, const std::string& text) {
  InterruptsHeld held;
  delete[] slot->exchange(Copy(text));
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes a tree with calls that are safe in a signal handler: no memory is
// allocated and no lock is taken.
bool RemoveTreeAt(int parent, const char* name, int depth) {
  struct stat st;
  if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
  if (depth > 8) return false;  // a work tree is two levels deep
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
#if defined(__linux__)
  alignas(8) char buffer[4096];
  for (;;) {
    long n = ::syscall(SYS_getdents64, fd, buffer, sizeof(buffer));
    if (n <= 0) {
      ok = ok && n == 0;
      break;
    }
    for (long offset = 0; offset < n;) {
      // struct linux_dirent64: inode, offset, record length, type, name.
      const char* record = buffer + offset;
      unsigned short length;
      std::memcpy(&length, record + 16, sizeof(length));
      const char* entry = record + 19;
      offset += length;
      if (!IsDotOrDotDot(entry)) ok = RemoveTreeAt(fd, entry, depth + 1) && ok;
    }
  }
#else
  // Other systems offer no listing that is safe here; this one is safe as
  // long as the interrupted code was not inside the allocator.
  if (DIR* dir = ::fdopendir(::dup(fd))) {
    while (struct dirent* entry = ::readdir(dir)) {
      if (!IsDotOrDotDot(entry->d_name)) ok = RemoveTreeAt(fd, entry->d_name, depth + 1) && ok;
    }
    ::closedir(dir);
  }
#endif
  ::close(fd);
  return (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) && ok;
}

void WriteAll(const char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t put = ::write(1, text, n);
    if (put <= 0) {
      if (put < 0 && errno == EINTR) continue;
      return;
    }
    text += put;
    n -= static_cast<std::size_t>(put);
  }
}

void OnInterrupt(int signal) {
  if (const char* file = gFile.load()) ::unlink(file);
  if (const char* tree = gTree.load()) {
    // A removal racing a file still being made gets a second pass.
    if (!RemoveTreeAt(AT_FDCWD, tree, 0) && !RemoveTreeAt(AT_FDCWD, tree, 0)) {
      if (const char* line = gTreeFailure.load()) WriteAll(line);
    }
  }
  // End as the signal would have ended the program without a handler.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace

void HandleInterrupts() {
  // A write past the file size limit then fails with EFBIG and is reported
  // like a full disk, instead of killing the program with its work around.
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  action.sa_mask = InterruptSet();
  for (int s : kInterrupts) {
    struct sigaction old;
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

InterruptsHeld::InterruptsHeld() {
  if (gHeldDepth++ == 0) {
    sigset_t set = InterruptSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &gSavedMask);
  }
}

InterruptsHeld::~InterruptsHeld() {
  if (--gHeldDepth == 0) ::pthread_sigmask(SIG_SETMASK, &gSavedMask, nullptr);
}

void RemoveTreeOnInterrupt(const std::string& directory, const std::string& failureLine) {
  InterruptsHeld held;
  Replace(&gTree, directory);
  Replace(&gTreeFailure, directory.empty() ? std::string() : failureLine);
}

void RemoveFileOnInterrupt(const std::string& file) { Replace(&gFile, file); }

void ForgetFileOnInterrupt(const std::string& file) {
  InterruptsHeld held;
  const char* registered = gFile.load();
  if (registered && file == registered) Replace(&gFile, "");
}

}  // namespace lmk
