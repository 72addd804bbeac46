/*
 * Numbers file calls per kind and decides from a list of faults whether each one fails. Both
 * FileCallFails overloads end in Count, which gets the one Seam from TheSeam, advances the kind's
 * counter, compares it with the faults and, when tracing, writes a line. The faults stay unchanged
 * after construction, so they are read without a lock; the counters are atomic and trace lines
 * share a mutex.
 */
#include "lib/platform/fault_seam.h"

#ifndef LMK_FAULT_SEAM
#error "fault_seam.cc belongs to builds with LMK_FAULT_SEAM (lib/CMakeLists.txt)"
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace lmk {

namespace {

// In the order of FileCall, whose values index this table.
const char* const kNames[kFileCallKinds] = {"open",   "read",  "write", "seek", "close", "fsync",
                                            "rename", "mkdir", "unlink", "list", "stat"};

struct Fault {
  int kind;
  long long call;  // 1-based number of the call that fails
  bool onward;     // every later call of the kind fails too
};

// The settings from the environment, read once.
struct Seam {
  Fault faults[16];
  int faultCount = 0;
  std::FILE* trace = nullptr;
  std::mutex traceLock;
  std::atomic<long long> calls[kFileCallKinds] = {};

  Seam() {
    if (const char* setting = std::getenv("LMK_FAULT")) Parse(setting);
    if (const char* path = std::getenv("LMK_FAULT_TRACE")) trace = std::fopen(path, "a");
  }

  void Parse(const char* setting) {
    std::string text = setting;
    std::size_t start = 0;
    while (start <= text.size() && faultCount < 16) {
      std::size_t end = text.find(',', start);
      if (end == std::string::npos) end = text.size();
      std::string item = text.substr(start, end - start);
      std::size_t colon = item.find(':');
      if (colon != std::string::npos) {
        for (int k = 0; k < kFileCallKinds; ++k) {
          if (item.compare(0, colon, kNames[k]) != 0 || std::strlen(kNames[k]) != colon) continue;
          char* rest = nullptr;
          long long n = std::strtoll(item.c_str() + colon + 1, &rest, 10);
          // "read:3+" gives {1, 3, true}; a number that is missing or below 1 leaves n at 0 or
          // less, and the item is dropped.
          if (n > 0) faults[faultCount++] = {k, n, rest && *rest == '+'};
        }
      }
      start = end + 1;
    }
  }
};

Seam& TheSeam() {
  // Built on the first counted call, so later changes to the environment have no effect.
  static Seam seam;
  return seam;
}

bool Count(FileCall call, const char* what, std::size_t length) {
  Seam& seam = TheSeam();
  int kind = static_cast<int>(call);
  // One atomic step gives concurrent calls distinct numbers, but their trace lines may still
  // appear in another order.
  long long number = ++seam.calls[kind];
  bool fails = false;
  for (int i = 0; i < seam.faultCount; ++i) {
    const Fault& f = seam.faults[i];
    if (f.kind == kind && (number == f.call || (f.onward && number > f.call))) fails = true;
  }
  if (seam.trace) {
    std::lock_guard<std::mutex> hold(seam.traceLock);
    // The length is passed along because a string_view need not end in a null.
    std::fprintf(seam.trace, "%s %.*s%s\n", kNames[kind], static_cast<int>(length), what, fails ? " FAILED" : "");
    std::fflush(seam.trace);
  }
  return fails;
}

}  // namespace

const char* FileCallName(FileCall call) { return kNames[static_cast<int>(call)]; }

bool FileCallFails(FileCall call, std::string_view what) { return Count(call, what.data(), what.size()); }

bool FileCallFails(FileCall call, std::intptr_t handle) {
  char text[32];
  int n = std::snprintf(text, sizeof(text), "#%lld", static_cast<long long>(handle));
  return Count(call, text, static_cast<std::size_t>(n));
}

}  // namespace lmk
