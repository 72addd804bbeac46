/*
 * Lays out a summary or a check result as plain text for people, one labelled line per figure with
 * the values aligned in a column. Both functions only read the finished result they are given and
 * return the whole text as one string. The degree formatting is shared with the JSON output, so
 * both show a coordinate with the same digits.
 */
#include "info/summary_text.h"

#include <cstdio>

namespace lmk {

namespace {

std::string Line(const char* name, const std::string& value) {
  char head[32];
  // Pads the name to 14 columns, so "file" gets ten spaces and "point bounds" two; a name of 14 or
  // more characters would touch its value.
  std::snprintf(head, sizeof(head), "%-14s", name);
  return head + value + "\n";
}

std::string N(std::uint64_t n) { return std::to_string(n); }

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return N(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string DegreesText(std::int64_t units) {
  // The magnitude is taken in unsigned arithmetic, because negating the smallest int64 as a signed
  // value would overflow. The sign is printed separately, since the whole degrees alone would lose
  // it: -12340 gives 0 and 12340, printed as -0.12340. The remainder is padded to five digits, so
  // 5 units read 0.00005 and not 0.5.
  std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  char text[40];
  std::snprintf(text, sizeof(text), "%s%llu.%05llu", units < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100000),
                static_cast<unsigned long long>(magnitude % 100000));
  return text;
}

std::string SummaryText(const std::string& file, const OverlaySummary& s) {
  std::string out;
  out += Line("file", file);
  out += Line("kind", s.lmq ? "LMQ" : "LMK");
  out += Line("size", s.fileSize >= 0 ? Plural(static_cast<std::uint64_t>(s.fileSize), "byte", "bytes") : "unknown");
  if (s.lmq) {
    out += Line("records", N(s.records()) + ": " + N(s.point5Records) + " point (type 11), " + N(s.point4Records) +
                               " point (type 1), " + N(s.deletedRecords) + " deleted, " + N(s.otherRecords) +
                               " other");
  } else {
    out += Line("records", N(s.records()) + ": " + N(s.areaRecords) + " area, " + N(s.pointRecords) + " point, " +
                               N(s.extendedRecords) + " extended point, " + N(s.deletedRecords) + " deleted");
  }
  out += Line("points", N(s.points));
  // An LMQ file has no tree of areas, so these lines and the root box are left out for it rather
  // than shown as 0 or none.
  if (!s.lmq) {
    out += Line("areas", N(s.areaRecords));
    out += Line("depth", N(static_cast<std::uint64_t>(s.depth)));
    out += Line("leaves", s.leaves > 0 ? N(s.leaves) + ", the largest with " + Plural(s.largestLeaf, "point", "points")
                                       : "0");
  }
  std::string type;
  if (s.lmq) {
    if (s.point5Records > 0) type = "11 (1e-5 degree)";
    // The joining word appears only if the first type was found too: "1 (1e-4 degree)" alone, or
    // "11 (1e-5 degree) and 1 (1e-4 degree)".
    if (s.point4Records > 0) type += std::string(type.empty() ? "" : " and ") + "1 (1e-4 degree)";
  } else {
    if (s.pointRecords > 0) type = "2 (point)";
    if (s.extendedRecords > 0) type += std::string(type.empty() ? "" : " and ") + "3 (extended point)";
  }
  out += Line("point type", type.empty() ? "none" : type);
  if (!s.lmq) {
    const BoundingBox& b = s.rootBox;
    out += Line("root box", s.hasRoot ? "west " + DegreesText(b.west) + ", south " + DegreesText(b.south) +
                                            ", east " + DegreesText(b.east) + ", north " + DegreesText(b.north)
                                      : "none");
  }
  const UnitBox& p = s.pointBounds;
  out += Line("point bounds", s.points > 0 ? "longitude " + DegreesText(p.west) + " to " + DegreesText(p.east) +
                                                 ", latitude " + DegreesText(p.south) + " to " + DegreesText(p.north)
                                           : "none");
  out += Line("deleted", Plural(s.deletedRecords, "record", "records") + ", " +
                             Plural(s.deletedBytes, "byte", "bytes"));
  return out;
}

std::string CheckText(const std::string& file, const CheckResult& check, bool lmq) {
  const CheckReport& r = check.report;
  std::string count = Plural(r.faults.size(), "fault", "faults");
  // A capped report stopped collecting, so its size is only a lower bound.
  if (check.capped()) count = "at least " + count;
  std::string verdict;
  switch (check.verdict) {
    case Verdict::kSound: verdict = "sound: no rule is broken"; break;
    case Verdict::kFormat: verdict = count + ", a format rule is broken"; break;
    case Verdict::kShape:
      verdict = count + (lmq ? ", well formed but LmkBuild would not carry every point"
                             : ", well formed but not as LmkBuild makes it");
      break;
  }
  // A read error replaces whatever the verdict said, even "sound", because the rest of the file
  // was not checked. Faults found up to then are still listed below.
  if (r.error) verdict = "the file could not be read to its end";
  std::string out = Line("check", verdict);
  std::size_t shown = 0;
  for (const Fault& f : r.faults) {
    if (shown == kMaxShownFaults) break;
    out += file + ": offset " + std::to_string(f.offset) + ": rule " + std::to_string(f.rule) + ": " + f.text + "\n";
    ++shown;
  }
  // Counts the faults held but not printed: with 3 more than the limit, the line reads "and 3 more
  // faults", or "and at least 3 more faults" when the report is capped.
  if (r.faults.size() > shown) {
    out += "and " + std::string(check.capped() ? "at least " : "") +
           Plural(r.faults.size() - shown, "more fault", "more faults") + "\n";
  }
  return out;
}

}  // namespace lmk
