// Checks an LMQ overlay record by record against numbered rules in two
// levels, like the structure check of LMK overlays (structure_check.h):
// format rules of the file itself, and import rules that tell whether
// LmkBuild carries every point of it into an overlay.
//
//   lmk::CheckReport report = lmk::CheckLmqOverlay(&file);
//   for (const lmk::Fault& f : report.faults) ...;   // rule, offset, text
#ifndef LMK_LMQ_CHECK_H_
#define LMK_LMQ_CHECK_H_

#include <cstddef>
#include <cstdint>

#include "lmk/byte_source.h"
#include "lmk/structure_check.h"

namespace lmk {

// Format rules of an LMQ file.
enum LmqFormatRule : int {
  kRuleLmqComplete = 21,     // the file ends where a record ends: no head or
                             // body is cut short
  kRuleLmqCoordinates = 22,  // a point record (type 1 or 11) has a body of at
                             // least 8 bytes: both coordinates
  kRuleLmqNameEnd = 23,      // a point's name ends in a zero byte that is the
                             // body's last byte (body length = 9 + name)
};

// Import rules: what LmkBuild needs to carry every point.
enum LmqImportRule : int {
  kRuleLmqInRange = 31,     // both coordinates, in 1e-5 degree (type 1
                            // times ten), lie in -2147483645 ... 2147483644
  kRuleLmqNameLength = 32,  // a name of at most 1,013 bytes
  kRuleLmqSomePoint = 33,   // at least one point that LmkBuild carries
};

// The coordinate range, in 1e-5 degree, that an overlay's tree can hold:
// its boxes need a few units of room beyond every point.
constexpr std::int64_t kLowestCarriedCoordinate = INT32_MIN + 3;
constexpr std::int64_t kHighestCarriedCoordinate = INT32_MAX - 3;
// The longest LMQ name that fits an overlay's point record.
constexpr std::size_t kLongestCarriedLmqName = 1013;

inline bool IsCarriedCoordinate(std::int64_t v) {
  return v >= kLowestCarriedCoordinate && v <= kHighestCarriedCoordinate;
}

// One line that says what an LMQ rule demands; "" for other numbers.
const char* LmqRuleText(int rule);

// True for the format rules of either format (LMK 1 to 5, LMQ 21 to 23).
bool IsFormatRule(int rule);

// Walks the whole file. Faults are kept in file order up to `maxFaults`.
CheckReport CheckLmqOverlay(ByteSource* source, std::size_t maxFaults = 100);

}  // namespace lmk

#endif  // LMK_LMQ_CHECK_H_
