/*
 * Runs programs as child processes on POSIX systems, feeding their standard input and collecting
 * their output and errors through one pipe. Start forks, applies the options in the child and
 * execs; Wait drains the pipe through Poll until it closes or the child has ended, then makes sure
 * the child is reaped. Running and Wait both hand the exit status to Reaped, whose reaped_ flag
 * stops later signals and waits on a pid the system may have reused. A StartGate holds children
 * just before exec until it is opened.
 */
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/test_support.h"

namespace lmk::test {

StartGate::StartGate() {
  // With both ends at -1, Open does nothing and the read in Pass fails at once, so no child hangs
  // on a gate that was not made.
  if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
}

StartGate::~StartGate() {
  // Lets waiting children go before the read end is closed.
  Open();
  if (fds_[0] >= 0) close(fds_[0]);
}

void StartGate::Open() {
  if (fds_[1] < 0) return;
  // One byte for each child that waits. The end of the pipe would not do:
  // children forked later hold copies of the write end until they exec.
  char bytes[256] = {};
  // Each Pass takes one byte, so one gate lets up to 256 children through.
  if (write(fds_[1], bytes, sizeof(bytes)) < 0) std::perror("gate");
  close(fds_[1]);
  // Makes a second Open, such as the destructor's, do nothing.
  fds_[1] = -1;
}

void StartGate::Pass() const {
  char c;
  while (read(fds_[0], &c, 1) < 0 && errno == EINTR) {
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    // Collects the killed child, which would otherwise stay a zombie.
    Wait();
  }
  if (out_ >= 0) close(out_);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir, const ChildOptions& options) {
  int in[2], out[2];
  // Close-on-exec matters here: a program that inherited the write end of its own input pipe would
  // never see the end of its input.
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Everything the child needs is made before the fork: it only makes calls.
  struct passwd* account = options.user.empty() ? nullptr : getpwnam(options.user.c_str());
  uid_t uid = account ? account->pw_uid : 0;
  gid_t gid = account ? account->pw_gid : 0;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Descriptor 2 is already the output pipe when this is called, so the message arrives in the
    // parent's collected output.
    auto fail = [](const char* what) {
      dprintf(2, "child set-up failed: %s: %s\n", what, std::strerror(errno));
      _exit(kChildSetupFailed);
    };
    // dup2 clears close-on-exec on the copies it makes.
    if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(out[1], 2) < 0 ||
        chdir(workingDir.c_str()) != 0) {
      _exit(127);
    }
    if (!options.outputFile.empty()) {
      // The file must exist, since nothing here creates it. It is opened after chdir, so a
      // relative path starts at workingDir, and before the user is dropped, so with the parent's
      // rights. Errors still go to the pipe.
      int fd = open(options.outputFile.c_str(), O_WRONLY);
      if (fd < 0 || dup2(fd, 1) < 0) fail("standard output");
      close(fd);
    }
    if (!options.user.empty()) {
      // Groups first: once the user is dropped, they can no longer change.
      if (!account) fail("no such user");
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) fail("dropping to the user");
      // Checks that the drop is final: unless the user is root itself, going back to uid 0 has to
      // fail.
      if (geteuid() != uid || (uid != 0 && setuid(0) == 0)) fail("the user stayed privileged");
    }
    for (const std::string& variable : options.environment) {
      // putenv keeps the pointer instead of copying, which works because the options stay in the
      // child's memory until exec.
      if (putenv(const_cast<char*>(variable.c_str())) != 0) fail("environment");
    }
    // A negative limit leaves the inherited one in place; zero is a real limit.
    if (options.addressSpaceLimit >= 0) {
      rlim_t limit = static_cast<rlim_t>(options.addressSpaceLimit);
      struct rlimit r{limit, limit};
      if (setrlimit(RLIMIT_AS, &r) != 0) fail("address space limit");
    }
    if (options.fileSizeLimit >= 0) {
      // An ignored signal stays ignored across exec: a write past the limit
      // then fails with EFBIG, as on a full disk, instead of killing the program.
      signal(SIGXFSZ, SIG_IGN);
      rlim_t limit = static_cast<rlim_t>(options.fileSizeLimit);
      struct rlimit r{limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(127);
    }
    // Comes after all other set-up, so that only the exec is left once the gate opens.
    if (options.gate) options.gate->Pass();
    execv(program.c_str(), argv.data());
    // Reached only if exec fails. The parent sees this as exit status 127, not as a failed Start.
    _exit(127);
  }
  close(in[0]);
  // While the parent held this write end, reading the output could never reach its end.
  close(out[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    return false;
  }
  pid_ = pid;
  out_ = out[0];
  // Lets Poll return when the pipe is empty instead of blocking.
  fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
  // The inputs of these tests are far below the pipe's capacity. A child
  // that never reads may already have ended: the write then fails with EPIPE,
  // and the SIGPIPE it raises is held back and taken here, not delivered.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  bool brokenPipe = false;
  std::size_t done = 0;
  while (done < options.input.size()) {
    ssize_t n = write(in[1], options.input.data() + done, options.input.size() - done);
    if (n < 0 && errno == EPIPE) brokenPipe = true;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Gives the child the end of its input.
  close(in[1]);
  if (brokenPipe) {
    struct timespec now{0, 0};
    // Must come before the old mask is restored, or the pending SIGPIPE would be delivered. The
    // zero timeout keeps it from waiting.
    sigtimedwait(&pipeSignal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return true;
}

void ChildProcess::Poll() {
  if (out_ < 0) return;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(out_, buffer, sizeof(buffer));
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // Only a real end of file closes the pipe; an empty one fails with EAGAIN and stays open for
      // the next call.
      if (n == 0) {
        close(out_);
        out_ = -1;
      }
      return;
    }
  }
}

void ChildProcess::Reaped(int status) {
  reaped_ = true;
  signaled_ = WIFSIGNALED(status);
  signal_ = signaled_ ? WTERMSIG(status) : 0;
  // A child killed by SIGKILL (9) gives 128 + 9 = 137, as in a shell; signaled_ tells it from a
  // program that exits with 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + signal_;
}

bool ChildProcess::Running() {
  if (pid_ <= 0 || reaped_) return false;
  int status;
  // Not just a query: a child found ended is reaped here. WNOHANG gives 0 while it still runs.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    Reaped(status);
    return false;
  }
  return true;
}

void ChildProcess::Kill(int signal) {
  if (pid_ > 0 && !reaped_) kill(pid_, signal);
}

int ChildProcess::Wait(int timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (out_ >= 0) {
    // The loop goes on after the kill, to collect the last output and the status.
    if (std::chrono::steady_clock::now() > deadline) Kill(SIGKILL);
    struct pollfd p{out_, POLLIN, 0};
    // Waits at most a second, so the deadline is looked at even when the child is silent.
    poll(&p, 1, 1000);
    Poll();
    // Running has to be called first, as it is what sets reaped_.
    if (out_ >= 0 && !Running() && reaped_) {
      // Ended, but a grandchild may hold the pipe: take what is there.
      Poll();
      break;
    }
  }
  // The pipe can close before the child has been reaped, so its status may still be due.
  if (pid_ > 0 && !reaped_) {
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    Reaped(status);
  }
  return status_;
}

LimitedResult RunChild(const std::string& program, const std::vector<std::string>& args,
                       const std::string& workingDir, const ChildOptions& options) {
  ChildProcess child;
  LimitedResult result;
  if (!child.Start(program, args, workingDir, options)) return result;
  result.status = child.Wait(options.timeoutSeconds);
  result.output = child.output();
  CheckBuiltOverlay(program, args, workingDir, result.status);
  return result;
}

std::string UnprivilegedProgram(const std::string& program, const std::string& workingDir,
                                const std::string& copyDir, ChildOptions* options, std::string* error) {
  // Without root there is nothing to drop: the program is used where it is and the options stay as
  // they were.
  if (geteuid() != 0) return program;
  struct passwd* nobody = getpwnam("nobody");
  if (!nobody) {
    *error = "no user nobody to drop to";
    return "";
  }
  if (chown(workingDir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
    *error = "cannot give " + workingDir + " to nobody: " + std::strerror(errno);
    return "";
  }
  std::string copy = copyDir + "/" + program.substr(program.rfind('/') + 1);
  const std::string bytes = ReadFileBytes(program);
  WriteFileBytes(copy, bytes);
  // The copy is read back to be sure it is whole; mode 0755 lets another user enter the directory
  // and run it.
  if (bytes.empty() || ReadFileBytes(copy) != bytes || chmod(copy.c_str(), 0755) != 0 ||
      chmod(copyDir.c_str(), 0755) != 0) {
    *error = "cannot copy " + program + " to " + copyDir;
    return "";
  }
  // Set only once all else has worked; Start then drops to this user.
  options->user = "nobody";
  return copy;
}

std::vector<ChildProcess::OpenFile> ChildProcess::OpenFilesIn(const std::string& dir) const {
  std::vector<OpenFile> names;
#if defined(__linux__)
  const std::string fds = "/proc/" + std::to_string(pid_) + "/fd";
  // The links under /proc hold resolved paths, so dir is resolved too before the prefixes are
  // compared.
  char* real = ::realpath(dir.c_str(), nullptr);
  if (!real) return names;
  // The slash keeps /tmp/a from matching /tmp/ab.
  const std::string prefix = std::string(real) + "/";
  std::free(real);
  for (const std::string& fd : ListNames(fds)) {
    char target[4096];
    ssize_t n = ::readlink((fds + "/" + fd).c_str(), target, sizeof(target) - 1);
    // The child may close a descriptor between the listing and this read; such an entry is
    // skipped.
    if (n <= 0) continue;
    std::string link(target, static_cast<std::size_t>(n));
    struct stat st;
    // Asking through the descriptor's link gives the size even if the file's name has been
    // removed.
    if (link.rfind(prefix, 0) == 0 && ::stat((fds + "/" + fd).c_str(), &st) == 0) {
      names.push_back({link.substr(prefix.size()), static_cast<long long>(st.st_size)});
    }
  }
#else
  (void)dir;
#endif
  return names;
}

}  // namespace lmk::test

#endif  // !_WIN32
