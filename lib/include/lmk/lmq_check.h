// Checks an LMQ overlay record by record against numbered rules in two
// levels, like the structure check of LMK overlays (structure_check.h):
// format rules of the file itself, and import rules that tell whether
// LmkBuild carries every point of it into an overlay.
//
//   lmk::CheckReport report = lmk::CheckLmqOverlay(&file);
//   for (const lmk::Fault& f : report.faults) ...;   // rule, offset, text
//
// The check reads the file from offset 0 with a reader of its own.
#ifndef LMK_LMQ_CHECK_H_
#define LMK_LMQ_CHECK_H_

#include <cstddef>
#include <cstdint>

#include "lmk/byte_source.h"
#include "lmk/lmq_reader.h"
#include "lmk/overlay_builder.h"
#include "lmk/structure_check.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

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
                            // times ten), lie in kLowestCoordinate ...
                            // kHighestCoordinate
  kRuleLmqNameLength = 32,  // a name of at most 1,013 bytes
  kRuleLmqSomePoint = 33,   // at least one point that LmkBuild carries
};

// The longest LMQ name that fits an overlay's point: 8 bytes of coordinates
// and three strings with their zero bytes, the further two empty.
constexpr std::size_t kLongestCarriedLmqName = kMaxPointEntry - 8 - 3;

// Why the data ended once `reader` has read all it could of a source of
// `size` bytes (-1 for a stream): its read error, or a record cut short by
// the end of the file (kEndInRecord at that record's offset); none when the
// file ended where a record did.
LMK_API Error LmqEndFault(const LmqReader& reader, std::int64_t size);

// One line that says what an LMQ rule demands; "" for other numbers.
LMK_API const char* LmqRuleText(int rule);

// True for the format rules of either format (LMK 1 to 5, LMQ 21 to 23).
LMK_API bool IsFormatRule(int rule);

// Walks the whole file. Faults are kept in file order up to `maxFaults`.
[[nodiscard]] LMK_API CheckReport CheckLmqOverlay(ByteSource* source, std::size_t maxFaults = 100);

LMK_END_NAMESPACE

#endif  // LMK_LMQ_CHECK_H_
