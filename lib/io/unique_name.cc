#include "lib/io/unique_name.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

#include "lib/platform/platform.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

// Each thread draws from an engine of its own, seeded apart from every other
// thread's (the counter) and every other process's (the id, the system's
// randomness, the time), so that no two threads share a draw or race on one.
std::mt19937_64& Engine() {
  static std::atomic<std::uint64_t> engines{0};
  thread_local std::mt19937_64 engine = [] {
    std::uint64_t time = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t process = ProcessId();
    std::uint64_t order = engines.fetch_add(1, std::memory_order_relaxed);
    std::uint32_t system[2] = {0, 0};
    try {
      std::random_device device;
      system[0] = device();
      system[1] = device();
    } catch (...) {
      // Without a source of the system's randomness the rest still tell
      // the threads and processes apart.
    }
    std::seed_seq seed{system[0],
                       system[1],
                       static_cast<std::uint32_t>(process),
                       static_cast<std::uint32_t>(process >> 32),
                       static_cast<std::uint32_t>(order),
                       static_cast<std::uint32_t>(order >> 32),
                       static_cast<std::uint32_t>(time),
                       static_cast<std::uint32_t>(time >> 32)};
    return std::mt19937_64(seed);
  }();
  return engine;
}

}  // namespace

std::string UniqueName(const std::string& stem) {
  return stem + std::to_string(ProcessId()) + "-" + std::to_string(Engine()() % 1000000000);
}

LMK_END_NAMESPACE
