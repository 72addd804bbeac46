#include "info/check_result.h"

#include "lmk/lmq_check.h"

namespace lmk {

CheckResult CheckFile(ByteSource* source, bool lmq) {
  CheckResult result;
  if (lmq) {
    result.report = CheckLmqOverlay(source, kMaxKeptFaults);
  } else if (!source->Seek(0)) {
    result.report.error = Error{ErrorKind::kSeek, 0, "the file could not be read from its start"};
  } else {
    result.report = CheckOverlay(source, CheckLevel::kShape, kMaxKeptFaults);
  }
  if (result.report.error) {
    result.verdict = Verdict::kFormat;
    return result;
  }
  for (const Fault& f : result.report.faults) {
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
