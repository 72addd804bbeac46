#include "builder/work_directory.h"

#include <chrono>
#include <random>

#include "lib/platform/platform.h"

namespace lmk {

bool WorkDirectory::Create(const std::string& parentPrefix, std::string* attempted) {
  std::random_device device;
  std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ ProcessId() ^
                       static_cast<std::uint64_t>(
                           std::chrono::steady_clock::now().time_since_epoch().count());
  std::mt19937_64 random(seed);
  std::string candidate;
  for (int attempt = 0; attempt < 50; ++attempt) {
    candidate = parentPrefix + "LmkBuild-work-" + std::to_string(ProcessId()) + "-" +
                std::to_string(random() % 1000000000);
    if (CreateDirectoryExclusive(candidate)) {
      root_ = candidate;
      intermediate_ = root_ + PathSeparator() + "intermediate" + PathSeparator();
      out_ = root_ + PathSeparator() + "out" + PathSeparator();
      if (CreateDirectoryExclusive(intermediate_.substr(0, intermediate_.size() - 1)) &&
          CreateDirectoryExclusive(out_.substr(0, out_.size() - 1))) {
        return true;
      }
      *attempted = candidate;
      Remove();
      return false;
    }
    // Only a name that is taken is worth another try.
    if (KindOfPath(candidate) == PathKind::kMissing) break;
  }
  *attempted = candidate;
  return false;
}

void WorkDirectory::Remove() {
  if (root_.empty()) return;
  RemoveDirectoryTree(root_);
  root_.clear();
}

}  // namespace lmk
