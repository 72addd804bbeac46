/*
 * Reads the thread count from the environment; text after the digits voids the setting, so "4x"
 * gives 0.
 */
#include "runtime/thread_setting.h"

#include <cstdlib>

#include "lib/parallel/worker_pool.h"

namespace lmk {

int ThreadSetting() {
  if (const char* text = std::getenv("LMK_THREADS")) {
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && n >= 1) return n > kMostThreads ? kMostThreads : static_cast<int>(n);
  }
  return 0;
}

}  // namespace lmk
