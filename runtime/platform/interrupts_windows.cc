#include "runtime/interrupts.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "lib/platform/platform.h"

namespace lmk {

namespace {

// The console handler runs on a thread of its own while the program goes
// on. The lock keeps the two apart: the program makes names and changes the
// registrations only while holding it, and the handler takes it for good.
struct Registry {
  CRITICAL_SECTION lock;
  std::string tree;
  std::string treeFailure;
  std::string file;
  Registry() { InitializeCriticalSection(&lock); }
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

constexpr DWORD kControlCExit = 0xC000013A;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  Registry& r = TheRegistry();
  EnterCriticalSection(&r.lock);  // never left: the process ends here
  if (!r.file.empty()) DeleteFileA(r.file.c_str());
  if (!r.tree.empty() && !RemoveDirectoryTree(r.tree) && !r.treeFailure.empty()) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), r.treeFailure.data(), static_cast<DWORD>(r.treeFailure.size()),
              &written, nullptr);
  }
  // As the system's own handling of Ctrl-C ends a program; ending at once
  // keeps the program's thread from touching anything more.
  TerminateProcess(GetCurrentProcess(), kControlCExit);
  return TRUE;
}

}  // namespace

void HandleInterrupts() {
  TheRegistry();
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptsHeld::InterruptsHeld() { EnterCriticalSection(&TheRegistry().lock); }

InterruptsHeld::~InterruptsHeld() { LeaveCriticalSection(&TheRegistry().lock); }

void RemoveTreeOnInterrupt(const std::string& directory, const std::string& failureLine) {
  InterruptsHeld held;
  TheRegistry().tree = directory;
  // Console lines end in "\r\n" here, as text mode writes them.
  std::string line = directory.empty() ? std::string() : failureLine;
  if (!line.empty() && line.back() == '\n') line.insert(line.size() - 1, 1, '\r');
  TheRegistry().treeFailure = line;
}

void RemoveFileOnInterrupt(const std::string& file) {
  InterruptsHeld held;
  TheRegistry().file = file;
}

void ForgetFileOnInterrupt(const std::string& file) {
  InterruptsHeld held;
  if (TheRegistry().file == file) TheRegistry().file.clear();
}

}  // namespace lmk
