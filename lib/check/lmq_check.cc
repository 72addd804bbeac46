/*
 * Checks an LMQ file record by record and reports each broken rule as a fault with the record's
 * offset. The loop looks only at the two point types and counts the points whose coordinates and
 * name length fit. After it, LmqEndFault tells why reading stopped: an end inside a record becomes
 * one more fault, while another error goes into the report and ends the check.
 */
#include "lmk/lmq_check.h"

#include <cstring>
#include <string>

#include "lmk/lmq_reader.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

const char* LmqRuleText(int rule) {
  switch (rule) {
    case kRuleLmqComplete: return "the file ends where a record ends";
    case kRuleLmqCoordinates: return "a point record holds both coordinates (a body of at least 8 bytes)";
    case kRuleLmqNameEnd: return "a point's name ends in a zero byte that is the last byte of the body";
    case kRuleLmqInRange: return "coordinates within -2147483645 ... 2147483644 units of 1e-5 degree";
    case kRuleLmqNameLength: return "a name of at most 1013 bytes";
    case kRuleLmqSomePoint: return "at least one point that LmkBuild carries";
    default: return "";
  }
}

Error LmqEndFault(const LmqReader& reader, std::int64_t size) {
  if (reader.error()) return reader.error();
  std::int64_t end = static_cast<std::int64_t>(reader.position());
  // The reader saw where the data ended; a stream's size is known no other way.
  if (reader.cutShort()) size = static_cast<std::int64_t>(reader.dataEnd());
  // A negative size means unknown, so no end fault can be told from it.
  if (size < 0 || end >= size) return Error();
  return Error{ErrorKind::kEndInRecord, end,
               "the file ends inside this record, " + std::to_string(size - end) + " bytes after its start"};
}

// Tests two ranges of rule numbers, so it relies on the order in which the rules are numbered.
bool IsFormatRule(int rule) {
  return (rule >= kRuleHeadComplete && rule <= kRuleAreaSize) ||
         (rule >= kRuleLmqComplete && rule <= kRuleLmqNameEnd);
}

CheckReport CheckLmqOverlay(ByteSource* source, std::size_t maxFaults) {
  CheckReport report;
  auto fault = [&](int rule, std::uint64_t offset, std::string text) {
    // Faults past the limit are dropped but the scan goes on, so `carried` still counts the whole
    // file.
    if (report.faults.size() < maxFaults) {
      report.faults.push_back(Fault{rule, static_cast<std::int64_t>(offset), std::move(text)});
    }
  };
  std::int64_t size = source->Size();
  LmqReader reader(source);
  LmqRecord r;
  std::uint64_t carried = 0;
  for (;;) {
    Result<bool> next = reader.Next(&r);
    if (!next.ok() || !*next) break;  // a read error is told below
    if (r.type != kLmqPoint4 && r.type != kLmqPoint5) continue;
    std::string type = "type " + std::to_string(r.type) + " point";
    if (r.bodyLength < 8) {
      fault(kRuleLmqCoordinates, r.offset,
            type + " with a body of " + std::to_string(r.bodyLength) + " bytes: no room for both coordinates");
      continue;
    }
    LmqPoint p = DecodeLmqPoint(r);
    // The body is 8 bytes of coordinates, the name and its zero. With a body of 12, a name of 3
    // fits exactly (9 + 3); a name of 2 leaves 1 byte after the zero.
    bool ended = 8 + p.nameLength < static_cast<std::size_t>(r.bodyLength);
    if (!ended) {
      fault(kRuleLmqNameEnd, r.offset, type + ": the name has no zero byte inside the body");
    } else if (9 + p.nameLength != static_cast<std::size_t>(r.bodyLength)) {
      fault(kRuleLmqNameEnd, r.offset,
            type + ": " + std::to_string(r.bodyLength - 9 - static_cast<int>(p.nameLength)) +
                " bytes after the name's zero byte");
    }
    // Type 4 coordinates are ten times coarser. The 64-bit scale keeps the product from
    // overflowing: 214748365 becomes 2147483650, which is out of range rather than wrapped.
    std::int64_t scale = r.type == kLmqPoint4 ? 10 : 1;
    auto holds = [](std::int64_t v) { return v >= kLowestCoordinate && v <= kHighestCoordinate; };
    bool inRange = holds(p.x * scale) && holds(p.y * scale);
    if (!inRange) {
      fault(kRuleLmqInRange, r.offset,
            type + " at x " + std::to_string(p.x) + ", y " + std::to_string(p.y) +
                ": coordinates LmkBuild cannot carry");
    }
    bool nameFits = p.nameLength <= kLongestCarriedLmqName;
    if (!nameFits) {
      fault(kRuleLmqNameLength, r.offset, type + ": a name of " + std::to_string(p.nameLength) + " bytes");
    }
    // A fault in the name's end does not keep a point from counting here.
    if (inRange && nameFits) ++carried;
  }
  Error end = LmqEndFault(reader, size);
  if (end.kind != ErrorKind::kEndInRecord) {
    report.error = end;
    // Returns before the test for no points, which would mean little after a partial read.
    if (report.error) return report;
  } else {
    fault(kRuleLmqComplete, static_cast<std::uint64_t>(end.offset), end.reason);
  }
  if (carried == 0) fault(kRuleLmqSomePoint, 0, "no point that LmkBuild carries: it makes no overlay of this file");
  return report;
}

LMK_END_NAMESPACE
