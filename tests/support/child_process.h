// A program run as a child process that the test can watch while it runs:
// its output arrives through a pipe, it can be started together with others
// behind a gate, killed at any moment, given a file size limit so that its
// writes fail as on a full disk, an address space limit, variables of its
// own, another user or another standard output. POSIX only.
#ifndef LMK_TESTS_CHILD_PROCESS_H_
#define LMK_TESTS_CHILD_PROCESS_H_

#if !defined(_WIN32)

#include <sys/types.h>

#include <string>
#include <vector>

namespace lmk::test {

struct ChildOptions {
  std::string input;             // standard input; it ends after these bytes
  long long fileSizeLimit = -1;  // bytes any one file may reach (SIGXFSZ ignored); < 0: none
  long long addressSpaceLimit = -1;  // bytes of address space (ulimit -v); < 0: none
  std::vector<std::string> environment;  // "NAME=value" added to the test's own
  std::string user;              // the program runs as this user (from root); "": unchanged
  std::string outputFile;        // standard output goes to this file instead of the pipe
  int timeoutSeconds = 120;      // RunChild kills a program that runs longer (a hang)
  const class StartGate* gate = nullptr;  // the program starts when the gate opens
};

// The status of a child that could not be set up as asked (its user or its
// limits); its output says why.
inline constexpr int kChildSetupFailed = 126;

// Holds children back until Open(), so that several start at the same
// moment. At most 256 children may pass one gate.
class StartGate {
 public:
  StartGate();
  ~StartGate();
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;
  void Open();
  // In the child: waits until the gate opens.
  void Pass() const;

 private:
  int fds_[2] = {-1, -1};
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills and reaps a child that is still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` with `args` in `workingDir`; nothing passes through a shell.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const std::string& workingDir, const ChildOptions& options = {});
  // Collects the output that has arrived, without waiting.
  void Poll();
  // True while the child has not been reaped and has not ended.
  bool Running();
  void Kill(int signal);
  // Waits for the end; returns the status (0..255), or 128 + the signal that
  // ended it. A child still running after `timeoutSeconds` is killed.
  int Wait(int timeoutSeconds = 120);
  bool killedBy(int signal) const { return signaled_ && signal_ == signal; }
  pid_t pid() const { return pid_; }
  // The files in `dir` the running child holds open, named as the system
  // names them (an unnamed file shows as "#<inode> (deleted)"), with their
  // sizes. Linux only (/proc); none elsewhere.
  struct OpenFile {
    std::string name;
    long long size;
  };
  std::vector<OpenFile> OpenFilesIn(const std::string& dir) const;
  const std::string& output() const { return output_; }

 private:
  void Reaped(int status);

  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  bool signaled_ = false;
  int signal_ = 0;
  std::string output_;
};

struct LimitedResult {
  int status = -1;
  std::string output;
};

// Runs a program to its end, as RunProcess does, with the options above.
LimitedResult RunChild(const std::string& program, const std::vector<std::string>& args,
                       const std::string& workingDir, const ChildOptions& options = {});

// For a test that needs a user to whom not every file is readable. As root
// (as CI runs), `options` is set to run the child as "nobody", who is given
// `workingDir`, and the program to run is a copy of `program` in
// `copyDir`, which is opened to all: the build may sit below a directory
// that nobody cannot enter (/root). Otherwise `program` runs as it is.
// Returns the program to run, or "" with `error` set when it cannot be
// arranged: the test then fails rather than skips.
std::string UnprivilegedProgram(const std::string& program, const std::string& workingDir,
                                const std::string& copyDir, ChildOptions* options, std::string* error);

}  // namespace lmk::test

#endif  // !_WIN32

#endif  // LMK_TESTS_CHILD_PROCESS_H_
