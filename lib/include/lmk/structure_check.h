// Checks the structure of an LMK overlay against numbered rules in two
// levels: format rules that every well-formed file keeps, and shape rules of
// a file as LmkBuild writes it. Each fault names its rule and the offset of
// the record that breaks it.
//
//   lmk::CheckReport report = lmk::CheckOverlay(&file, lmk::CheckLevel::kShape);
//   for (const lmk::Fault& f : report.faults)
//     std::printf("rule %d at offset %lld: %s\n", f.rule, (long long)f.offset,
//                 f.text.c_str());
//   if (report.error) ...;   // the source could not be read to the end
//
// A format fault ends the check (what follows cannot be placed); shape faults
// are collected to the end of the file, up to `maxFaults`. The check reads
// the file from offset 0 with a reader of its own, whatever other readers of
// the source did.
#ifndef LMK_STRUCTURE_CHECK_H_
#define LMK_STRUCTURE_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lmk/byte_source.h"
#include "lmk/error.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Format rules. An empty file and a file of one deleted record keep them all.
enum FormatRule : int {
  kRuleHeadComplete = 1,  // records are packed from the first byte on, and
                          // the file does not end inside a record's head
  kRuleKnownType = 2,     // every type is 0, 1, 2 or 3
  kRuleMinimumSize = 3,   // size at least 5 (deleted), 21 (area), 14 (point),
                          // 16 (extended point)
  kRuleWithinParent = 4,  // a record ends within its area, a top-level
                          // record within the file
  kRuleAreaSize = 5,      // an area's size is 21 plus the sizes of the
                          // records directly inside it
};

// Shape rules of a file that LmkBuild writes.
enum ShapeRule : int {
  kRuleOneRoot = 11,       // one top-level record, an area whose size is the
                           // file's length
  kRuleAreaContents = 12,  // an area holds one or two areas, or one or more
                           // point records: never both, never nothing,
                           // nothing else
  kRuleExactCuts = 13,     // the root and divided quarters hold longitude
                           // halves, halves hold latitude quarters, only
                           // quarters hold points; every box is the exact cut
  kRuleChildOrder = 14,    // west half before east, south quarter before
                           // north, each at most once
  kRulePointOrder = 15,    // the points of an area in ascending longitude
  kRulePointInside = 16,   // a point lies inside every box around it
                           // (west <= x < east, south <= y < north)
  kRuleLeafSize = 17,      // at most 20 points per leaf unless the node it was
                           // cut from had a half side below 2; a quarter is
                           // divided only when it holds more than 20 points
                           // and its node's half sides are both at least 2
  kRuleRecordLimit = 18,   // point records at most 1,029 bytes
  kRuleOnePointType = 19,  // all point records of the file have one type
  kRuleInsideWorld = 20,   // every point lies strictly inside the world:
                           // -18000000 < x < 18000000, -9000000 < y <
                           // 9000000 (the dump of a point on the edge,
                           // 180.00000 say, cannot be built again)
};

// One line that says what the rule demands.
LMK_API const char* RuleText(int rule);

enum class CheckLevel {
  kFormat,  // the format rules
  kShape,   // the format rules and the shape rules
};

struct LMK_API Fault {
  int rule = 0;
  std::int64_t offset = 0;  // of the record that breaks the rule
  std::string text;         // what is wrong, in one line
};

struct LMK_API CheckReport {
  std::vector<Fault> faults;  // in the order found
  Error error;                // set when the source failed; the check stopped
  bool ok() const { return faults.empty() && !error; }
};

[[nodiscard]] LMK_API CheckReport CheckOverlay(ByteSource* source, CheckLevel level, std::size_t maxFaults = 100);

LMK_END_NAMESPACE

#endif  // LMK_STRUCTURE_CHECK_H_
