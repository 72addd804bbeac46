#include "dumper/text_program.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "dumper/dumper_driver.h"
#include "runtime/allocation_reserve.h"

namespace lmk {

int RunLmkTextProgram(int argc, char** argv) {
  const char* const kNoMemory = "ERROR: not enough memory\n";
  int status = -1;
  if (!ReserveMemoryForAllocationFailure()) {
    // Too little even to throw: nothing has been made yet.
    std::fputs(kNoMemory, stdout);
  } else {
    try {
      status = RunLmkText(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const std::bad_alloc&) {
      // The unfinished text has gone with the unwinding.
      std::fputs(kNoMemory, stdout);
      status = -1;
    }
  }
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == 0) status = -1;
  return status;
}

}  // namespace lmk
