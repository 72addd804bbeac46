/*
 * Makes and removes the private directory tree of a build. Create tries up to 50 unique names,
 * then adds the two inner directories; Remove deletes the tree and forgets it, so a later call,
 * such as the destructor's, does nothing.
 */
#include "builder/work_directory.h"

#include <cstdio>

#include "runtime/interrupts.h"
#include "lib/platform/platform.h"
#include "lib/io/unique_name.h"

namespace lmk {

bool WorkDirectory::Create(const std::string& parentPrefix, std::string* attempted) {
  std::string candidate;
  for (int attempt = 0; attempt < 50; ++attempt) {
    candidate = parentPrefix + UniqueName("LmkBuild-work-");
    bool made;
    {
      // Made and registered in one stretch: an interrupt removes it.
      InterruptsHeld held;
      made = CreateDirectoryExclusive(candidate);
      if (made) RemoveTreeOnInterrupt(candidate, "Error, could not remove work directory " + candidate + "\n");
    }
    if (made) {
      // Set before the inner directories are made, so that Remove can clean up if one of them
      // fails.
      root_ = candidate;
      intermediate_ = root_ + PathSeparator() + "intermediate" + PathSeparator();
      out_ = root_ + PathSeparator() + "out" + PathSeparator();
      bool inner;
      {
        InterruptsHeld held;
        // The stored prefixes end in a separator, which is cut off for the call.
        inner = CreateDirectoryExclusive(intermediate_.substr(0, intermediate_.size() - 1)) &&
                CreateDirectoryExclusive(out_.substr(0, out_.size() - 1));
      }
      if (inner) return true;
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

bool WorkDirectory::Remove() {
  if (root_.empty()) return true;
  bool removed = RemoveDirectoryTree(root_);
  RemoveTreeOnInterrupt("");
  if (!removed) std::printf("Error, could not remove work directory %s\n", root_.c_str());
  // Cleared even after a failed removal, so the failure is reported once.
  root_.clear();
  return removed;
}

}  // namespace lmk
