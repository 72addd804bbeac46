#include "tests/support/brute_force_check.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "lmk/byte_source.h"
#include "lmk/lmk_reader.h"

namespace lmk::test {
namespace {

std::string Num(std::int64_t v) { return std::to_string(v); }

std::string BoxText(const BoundingBox& b) {
  return "(east " + Num(b.east) + ", north " + Num(b.north) + ", west " + Num(b.west) + ", south " +
         Num(b.south) + ")";
}

// The root is at depth 0; below it halves and quarters take turns.
bool IsQuarter(std::size_t depth) { return depth >= 2 && depth % 2 == 0; }
const char* RoleName(std::size_t depth) {
  return depth == 0 ? "root area" : IsQuarter(depth) ? "latitude quarter" : "longitude half";
}

struct HalfSides {
  std::int64_t e = 0;
  std::int64_t h = 0;
};
HalfSides SidesOf(const BoundingBox& b) {
  return {(std::int64_t{b.east} - b.west + 1) / 2, (std::int64_t{b.north} - b.south + 1) / 2};
}

// The edges a cut gives, in 64 bits: they may lie beyond what a box holds.
struct Edges {
  std::int64_t east, north, west, south;
  bool operator==(const BoundingBox& b) const {
    return east == b.east && north == b.north && west == b.west && south == b.south;
  }
};

int FormatRule(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kEndInSize: return kRuleHeadComplete;
    case ErrorKind::kUnknownType: return kRuleKnownType;
    case ErrorKind::kShortPoint:
    case ErrorKind::kShortExtended:
    case ErrorKind::kSizeTooSmall: return kRuleMinimumSize;
    case ErrorKind::kBeyondParent: return kRuleWithinParent;
    case ErrorKind::kAreaSizeMismatch: return kRuleAreaSize;
    default: return 0;
  }
}

struct Node {
  LmkRecord record;
  std::vector<std::size_t> kids;
  std::size_t end = 0;  // one past the last record inside it
};

class TreeWalk {
 public:
  TreeWalk(const std::vector<Node>& nodes, bool cut, std::int64_t length)
      : nodes_(nodes), cut_(cut), length_(length) {}

  std::vector<Fault> Run() {
    bool rootReported = false;
    std::size_t tops = 0;
    for (std::size_t i = 0; i < nodes_.size(); i = nodes_[i].end, ++tops) {
      const LmkRecord& r = nodes_[i].record;
      if (tops == 0 && r.type != kLmkArea) {
        rootReported = true;
        Add(kRuleOneRoot, r.offset,
            "the file begins with a record of type " + Num(r.type) + "; it should be the root area");
      } else if (tops > 0 && !rootReported) {
        rootReported = true;
        Add(kRuleOneRoot, r.offset,
            "a second top-level record; the root should be the only one, as long as the file (" +
                Num(length_) + " bytes)");
      }
      if (r.type == kLmkArea) {
        std::vector<std::size_t> chain;
        Inside(i, chain);
      } else if (r.IsPoint()) {
        OfAnyPoint(r);
      }
    }
    if (!cut_ && nodes_.empty()) Add(kRuleOneRoot, 0, "the file is empty; it should hold the root area");
    return std::move(faults_);
  }

 private:
  void Add(int rule, std::int64_t offset, std::string text) { faults_.push_back({rule, offset, std::move(text)}); }

  // The rules on every point record, wherever it is.
  void OfAnyPoint(const LmkRecord& r) {
    if (pointType_ < 0) {
      pointType_ = r.type;
    } else if (r.type != pointType_) {
      Add(kRuleOnePointType, r.offset,
          "point record of type " + Num(r.type) + " in a file whose first point record has type " +
              Num(pointType_));
    }
    if (r.size > 1029) Add(kRuleRecordLimit, r.offset, "point record of " + Num(r.size) + " bytes; at most 1,029");
    if (r.x <= -18000000 || r.x >= 18000000 || r.y <= -9000000 || r.y >= 9000000) {
      Add(kRuleInsideWorld, r.offset,
          "point (x " + Num(r.x) + ", y " + Num(r.y) +
              ") on or beyond the world's edge; points lie strictly inside -18000000 < x < 18000000, "
              "-9000000 < y < 9000000");
    }
  }

  // What is known of an area while its records are walked.
  struct Seen {
    bool any = false;
    bool holdsAreas = false;
    bool halfReported = false;
    int areas = 0;
    int lastSlot = -1;
    std::int64_t points = 0;
    std::int64_t beneath = 0;
    std::int32_t lastX = 0;
  };

  // The rules on what area `root` holds, at the depth `chain` gives, and on
  // each area itself once all of it is seen. The number of points in it.
  // The areas open are kept on a stack of our own, not the call stack: a
  // file may nest thousands deep, and a thread's stack on Windows is small.
  std::int64_t Inside(std::size_t root, std::vector<std::size_t>& chain) {
    struct Open {
      std::size_t i;
      std::size_t kid = 0;
      Seen seen;
    };
    std::vector<Open> open{{root, 0, {}}};
    chain.push_back(root);
    for (;;) {
      Open& o = open.back();
      const Node& node = nodes_[o.i];
      if (o.kid < node.kids.size()) {
        const std::size_t k = node.kids[o.kid++];
        const LmkRecord& c = nodes_[k].record;
        if (c.type == kLmkArea) {
          AreaIn(o.seen, c, chain);
          open.push_back({k, 0, {}});  // `o` is not used after this
          chain.push_back(k);
        } else if (c.IsPoint()) {
          PointIn(o.seen, c, chain);
        } else {
          Add(kRuleAreaContents, c.offset,
              "deleted record inside the area at offset " + Num(node.record.offset) +
                  "; areas hold areas or point records");
        }
        continue;
      }
      const Open done = o;
      open.pop_back();
      chain.pop_back();
      // An area is done with when a record follows it, or at the end of a
      // file read whole; one that the reading stopped in is not.
      if (!cut_ || nodes_[done.i].end < nodes_.size()) Done(done.seen, done.i, chain);
      const std::int64_t points = done.seen.points + done.seen.beneath;
      if (open.empty()) return points;
      open.back().seen.beneath += points;
    }
  }

  // Whether the area at the end of `chain` may hold the record; a fault if
  // it mixes areas and points.
  bool Holds(Seen& seen, bool area, std::int64_t offset, const std::vector<std::size_t>& chain) {
    if (!seen.any) {
      seen.any = true;
      seen.holdsAreas = area;
      return true;
    }
    if (seen.holdsAreas == area) return true;
    Add(kRuleAreaContents, offset,
        std::string(area ? "area" : "point record") + " in the " + RoleName(chain.size() - 1) +
            " at offset " + Num(nodes_[chain.back()].record.offset) + ", which holds " +
            (area ? "point records" : "areas") + "; never both");
    return false;
  }

  // The rules on area `c` as a child of the area at the end of `chain`.
  void AreaIn(Seen& seen, const LmkRecord& c, const std::vector<std::size_t>& chain) {
    const std::size_t depth = chain.size() - 1;
    const LmkRecord& a = nodes_[chain.back()].record;
    Holds(seen, true, c.offset, chain);
    if (++seen.areas == 3) {
      Add(kRuleAreaContents, c.offset,
          "a third area in the " + std::string(RoleName(depth)) + " at offset " + Num(a.offset) +
              "; at most two");
    }
    const bool half = !IsQuarter(depth + 1);
    if (half && IsQuarter(depth) && seen.areas == 1) {
      const LmkRecord& from = nodes_[chain[depth - 2]].record;
      const HalfSides s = SidesOf(from.box);
      if (s.e < 2 || s.h < 2) {
        Add(kRuleLeafSize, a.offset,
            "latitude quarter divided although the node it was cut from (offset " + Num(from.offset) +
                ") has half width " + Num(s.e) + " and half height " + Num(s.h) +
                "; below 2 a quarter stays a leaf");
      }
    }
    // Halves are cut from this area, quarters from the one above it.
    const LmkRecord& from = half ? a : nodes_[chain[depth - 1]].record;
    const BoundingBox& fb = from.box;
    const HalfSides s = SidesOf(fb);
    int slot = -1;
    for (int k = 1; k >= 0; --k) {
      Edges cut;
      if (half) {
        const std::int64_t west = fb.west + k * s.e;
        cut = {west + s.e, fb.north, west, fb.south};
      } else {
        const std::int64_t south = fb.south + k * s.h;
        cut = {std::min<std::int64_t>(a.box.east, fb.east), std::min<std::int64_t>(south + s.h, fb.north),
               a.box.west, south};
      }
      if (cut == c.box) slot = k;
    }
    if (slot < 0) {
      Add(kRuleExactCuts, c.offset,
          std::string(RoleName(depth + 1)) + " with the box " + BoxText(c.box) + " is no " +
              (half ? "half" : "quarter") + " of the node at offset " + Num(from.offset) + " " + BoxText(fb));
      return;
    }
    if (slot == seen.lastSlot) {
      Add(kRuleChildOrder, c.offset,
          std::string("a second ") + (half ? (slot ? "eastern" : "western") : (slot ? "northern" : "southern")) +
              " " + RoleName(depth + 1) + " in the area at offset " + Num(a.offset));
    } else if (slot < seen.lastSlot) {
      Add(kRuleChildOrder, c.offset,
          std::string(half ? "western half after the eastern one" : "southern quarter after the northern one") +
              " in the area at offset " + Num(a.offset));
    }
    seen.lastSlot = slot;
  }

  // The rules on point `c` in the area at the end of `chain`.
  void PointIn(Seen& seen, const LmkRecord& c, const std::vector<std::size_t>& chain) {
    const std::size_t depth = chain.size() - 1;
    const LmkRecord& a = nodes_[chain.back()].record;
    OfAnyPoint(c);
    if (Holds(seen, false, c.offset, chain) && !IsQuarter(depth) && !seen.halfReported) {
      seen.halfReported = true;
      Add(kRuleExactCuts, a.offset,
          std::string(RoleName(depth)) + " holds a point record (offset " + Num(c.offset) +
              "); only latitude quarters hold points");
    }
    if (seen.points > 0 && c.x < seen.lastX) {
      Add(kRulePointOrder, c.offset,
          "point at longitude " + Num(c.x) + " after one at " + Num(seen.lastX) + " in the area at offset " +
              Num(a.offset) + "; points go in ascending longitude");
    }
    seen.lastX = c.x;
    ++seen.points;
    for (std::size_t up = chain.size(); up-- > 0;) {
      const LmkRecord& around = nodes_[chain[up]].record;
      const BoundingBox& b = around.box;
      if (c.x < b.west || c.x >= b.east || c.y < b.south || c.y >= b.north) {
        Add(kRulePointInside, c.offset,
            "point (x " + Num(c.x) + ", y " + Num(c.y) + ") outside the box " + BoxText(b) +
                " of the area at offset " + Num(around.offset));
        return;
      }
    }
  }

  // The rules on area `i`, all of it seen, below the areas of `chain`.
  void Done(const Seen& seen, std::size_t i, const std::vector<std::size_t>& chain) {
    const std::size_t depth = chain.size();
    const LmkRecord& a = nodes_[i].record;
    if (!seen.any) {
      Add(kRuleAreaContents, a.offset,
          std::string(RoleName(depth)) + " that holds nothing; an area holds areas or points");
    }
    if (!IsQuarter(depth)) return;
    const LmkRecord& from = nodes_[chain[depth - 2]].record;
    const HalfSides s = SidesOf(from.box);
    if (seen.holdsAreas && seen.beneath <= 20) {
      Add(kRuleLeafSize, a.offset,
          "latitude quarter divided although it holds only " + Num(seen.beneath) +
              " points; up to 20 stay in one leaf");
    } else if (!seen.holdsAreas && seen.points > 20 && s.e >= 2 && s.h >= 2) {
      Add(kRuleLeafSize, a.offset,
          "leaf of " + Num(seen.points) + " points, which should have been divided: the node it was cut from (offset " +
              Num(from.offset) + ") has half width " + Num(s.e) + " and half height " + Num(s.h));
    }
  }

  const std::vector<Node>& nodes_;
  bool cut_;
  std::int64_t length_;
  int pointType_ = -1;
  std::vector<Fault> faults_;
};

}  // namespace

CheckReport BruteForceCheck(const std::string& file, std::size_t maxFaults) {
  if (maxFaults == 0) maxFaults = 1;
  MemorySource source(file);
  LmkReader reader(&source);
  reader.ReadStrings(false);
  // The records in file order, each with the areas directly inside it.
  std::vector<Node> nodes;
  std::vector<std::size_t> open;
  LmkRecord record;
  for (;;) {
    Result<bool> next = reader.Next(&record);
    if (!next.ok() || !*next) break;
    open.resize(static_cast<std::size_t>(record.depth));
    if (!open.empty()) nodes[open.back()].kids.push_back(nodes.size());
    if (record.type == kLmkArea) open.push_back(nodes.size());
    nodes.push_back({record, {}, 0});
  }
  for (std::size_t i = nodes.size(); i-- > 0;) {
    nodes[i].end = nodes[i].kids.empty() ? i + 1 : nodes[nodes[i].kids.back()].end;
  }
  const Error& error = reader.error();
  CheckReport report;
  report.faults = TreeWalk(nodes, static_cast<bool>(error), static_cast<std::int64_t>(file.size())).Run();
  // The check stops at its limit, before it would learn of a fault that ends the reading.
  if (report.faults.size() >= maxFaults) {
    report.faults.resize(maxFaults);
  } else if (error) {
    if (int rule = FormatRule(error.kind)) {
      report.faults.push_back({rule, error.offset, error.reason});
    } else {
      report.error = error;
    }
  }
  return report;
}

std::string ReportText(const CheckReport& report) {
  std::string out;
  for (const Fault& f : report.faults) {
    out += "rule " + std::to_string(f.rule) + " at " + std::to_string(f.offset) + ": " + f.text + "\n";
  }
  if (report.error) out += "error at " + std::to_string(report.error.offset) + ": " + report.error.reason + "\n";
  return out;
}

}  // namespace lmk::test
