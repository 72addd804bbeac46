// LmkInfo: checks, describes and draws an LMK or LMQ overlay file.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "info/info_driver.h"
#include "runtime/allocation_reserve.h"
#include "runtime/interrupts.h"

int main(int argc, char** argv) {
  lmk::HandleInterrupts();
  const char* const kNoMemory = "LmkInfo: not enough memory\n";
  // Out of memory is a failure of the machine, not of the file: status 2.
  if (!lmk::ReserveMemoryForAllocationFailure()) {
    std::fputs(kNoMemory, stderr);
    return 2;
  }
  try {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return lmk::RunLmkInfo(args);
  } catch (const std::bad_alloc&) {
    // Nothing is left behind: a picture's work directory goes with the
    // unwinding.
    std::fputs(kNoMemory, stderr);
    return 2;
  }
}
