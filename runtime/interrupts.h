// Interrupts: SIGINT, SIGTERM, SIGHUP and SIGPIPE on POSIX; Ctrl-C,
// Ctrl-Break and closing the console on Windows. Once handled, an interrupt
// removes what the run registered here (its work directory, its unfinished
// output) and ends the process the way the platform expects: the signal
// raised again with its default action (POSIX), exit code 0xC000013A
// (Windows). Files already in place are never touched.
#ifndef LMK_RUNTIME_INTERRUPTS_H_
#define LMK_RUNTIME_INTERRUPTS_H_

#include <string>

namespace lmk {

// Installs the handling, once, at the start of a program. Signals that were
// ignored when the program started (nohup, a background job) stay ignored.
// A write past the file size limit fails as on a full disk.
void HandleInterrupts();

// While an object lives, interrupts wait: a name made and registered inside
// one such stretch is never left behind by an interrupt in between.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// What an interrupt removes: one directory tree and one file, each replacing
// the one registered before; an empty path registers nothing. When the tree
// cannot be removed, `failureLine` goes to standard output.
void RemoveTreeOnInterrupt(const std::string& directory, const std::string& failureLine = "");
void RemoveFileOnInterrupt(const std::string& file);
// Forgets `file` if it is the registered one (it has been moved into place).
void ForgetFileOnInterrupt(const std::string& file);

}  // namespace lmk

#endif  // LMK_RUNTIME_INTERRUPTS_H_
