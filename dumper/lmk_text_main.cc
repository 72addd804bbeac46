// LmkText: turns LMK and LMQ overlay files into POI text files.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "dumper/dumper_driver.h"
#include "runtime/allocation_reserve.h"
#include "runtime/interrupts.h"

int main(int argc, char** argv) {
  lmk::HandleInterrupts();
  const char* const kNoMemory = "ERROR: not enough memory\n";
  int status = -1;
  if (!lmk::ReserveMemoryForAllocationFailure()) {
    // Too little even to throw: nothing has been made yet.
    std::fputs(kNoMemory, stdout);
  } else {
    try {
      std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
      status = lmk::RunLmkText(args);
    } catch (const std::bad_alloc&) {
      // The unfinished text has gone with the unwinding.
      std::fputs(kNoMemory, stdout);
      status = -1;
    }
  }
  // Messages that never reached their reader are a failure too.
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == 0) status = -1;
  // Negative statuses go to the platform as they are.
  return status;
}
