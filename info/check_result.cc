#include "info/check_result.h"

#include "lib/check/check_on_pool.h"
#include "lmk/lmq_check.h"

namespace lmk {

CheckResult CheckFile(ByteSource* source, bool lmq, WorkerPool& pool) {
  CheckResult result;
  CheckReport& report = result.report;
  if (lmq) {
    report = CheckLmqOverlay(source, kMaxKeptFaults);
  } else {
    report = CheckOverlay(source, CheckLevel::kShape, kMaxKeptFaults, pool);
    // A check that stopped at its limit of shape faults has not seen the
    // rest of the file: the format rules alone look at all of it.
    if (!report.error && result.capped()) {
      CheckReport format = CheckOverlay(source, CheckLevel::kFormat, 1);
      if (!format.faults.empty()) report.faults.push_back(format.faults.front());
      report.error = format.error;
    }
  }
  if (report.error) {
    result.verdict = Verdict::kFormat;
    return result;
  }
  for (const Fault& f : report.faults) {
    if (IsFormatRule(f.rule)) {
      result.verdict = Verdict::kFormat;
      return result;
    }
    result.verdict = Verdict::kShape;
  }
  return result;
}

int VerdictStatus(Verdict verdict) {
  switch (verdict) {
    case Verdict::kSound: return 0;
    case Verdict::kFormat: return 1;
    case Verdict::kShape: return 3;
  }
  return 1;
}

const char* RuleLevel(int rule, bool lmq) {
  if (IsFormatRule(rule)) return "format";
  return lmq ? "import" : "shape";
}

}  // namespace lmk
