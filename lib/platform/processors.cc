/*
 * Counts the processors in the affinity mask the system reports, and falls back to the hardware's
 * count, then to 1.
 */
#include "lib/platform/processors.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

#include <thread>

namespace lmk {

int UsableProcessorCount() {
  int count = 0;
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    // Each pass clears the lowest set bit: 0b1011 goes to 0b1010, 0b1000 and 0, giving 3.
    for (; process != 0; process &= process - 1) ++count;
  }
#elif defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) count = CPU_COUNT(&set);
#endif
  // Elsewhere, or when the mask cannot be read, all of them.
  if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
  return count > 0 ? count : 1;
}

}  // namespace lmk
