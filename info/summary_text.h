// The summary as text: one figure per line, a name in a column of its own
// and the value after it, plain numbers that scripts can cut out.
#ifndef LMK_INFO_SUMMARY_TEXT_H_
#define LMK_INFO_SUMMARY_TEXT_H_

#include <cstdint>
#include <string>

#include "info/check_result.h"
#include "info/overlay_summary.h"

namespace lmk {

// Degrees of a coordinate in units of 1e-5 degree, with five decimals.
std::string DegreesText(std::int64_t units);

std::string SummaryText(const std::string& file, const OverlaySummary& summary);

// The verdict line, then one line "FILE: offset N: rule R: text" per fault,
// at most kMaxShownFaults of them, then a count of the rest.
std::string CheckText(const std::string& file, const CheckResult& check, bool lmq);

}  // namespace lmk

#endif  // LMK_INFO_SUMMARY_TEXT_H_
