#include "info/info_program.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "info/info_driver.h"
#include "runtime/allocation_reserve.h"

namespace lmk {

int RunLmkInfoProgram(int argc, char** argv) {
  const char* const kNoMemory = "LmkInfo: not enough memory\n";
  if (!ReserveMemoryForAllocationFailure()) {
    std::fputs(kNoMemory, stderr);
    return 2;
  }
  try {
    return RunLmkInfo(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  } catch (const std::bad_alloc&) {
    // Nothing is left behind: a picture's staged file goes with the
    // unwinding.
    std::fputs(kNoMemory, stderr);
    return 2;
  }
}

}  // namespace lmk
