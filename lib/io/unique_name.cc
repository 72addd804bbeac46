#include "lib/io/unique_name.h"

#include <chrono>
#include <cstdint>
#include <random>

#include "lib/platform/platform.h"

namespace lmk {

std::string UniqueName(const std::string& stem) {
  static std::mt19937_64 random = [] {
    std::random_device device;
    std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ ProcessId() ^
                         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return std::mt19937_64(seed);
  }();
  return stem + std::to_string(ProcessId()) + "-" + std::to_string(random() % 1000000000);
}

}  // namespace lmk
