// The verdict of --check: the library's structure check of an LMK overlay
// (format and shape rules) or its record walk of an LMQ overlay (format and
// import rules), and the exit status it gives.
#ifndef LMK_INFO_CHECK_RESULT_H_
#define LMK_INFO_CHECK_RESULT_H_

#include <cstddef>

#include "lib/parallel/worker_pool.h"
#include "lmk/byte_source.h"
#include "lmk/structure_check.h"

namespace lmk {

// The check keeps at most this many faults; beyond it, the count is a floor.
constexpr std::size_t kMaxKeptFaults = 10000;
// Lines of faults that the text output shows.
constexpr std::size_t kMaxShownFaults = 20;

enum class Verdict {
  kSound,       // every rule holds
  kFormat,      // a format rule is broken (or the file could not be read)
  kShape,       // well formed, but not as LmkBuild writes (LMK), or with a
                // point LmkBuild would not carry (LMQ: an import rule)
};

struct CheckResult {
  CheckReport report;
  Verdict verdict = Verdict::kSound;
  bool capped() const { return report.faults.size() >= kMaxKeptFaults; }
};

// The check of an LMK file runs on `pool`'s threads where the file is large;
// the result is the same whatever their number.
CheckResult CheckFile(ByteSource* source, bool lmq, WorkerPool& pool);

// 0 sound, 1 format, 3 shape.
int VerdictStatus(Verdict verdict);
// "format", "shape" or "import": the level a rule belongs to.
const char* RuleLevel(int rule, bool lmq);

}  // namespace lmk

#endif  // LMK_INFO_CHECK_RESULT_H_
