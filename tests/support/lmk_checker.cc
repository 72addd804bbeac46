/*
 * Walks the bytes of an overlay file as a tree of nested records, stops at the first broken rule,
 * and compares what it found with an expected set of points. CheckLmkFile hands the bytes and a
 * result to a Walker, whose recursion goes from the root area through longitude halves and
 * latitude quarters down to the leaves. On the way it fills the result with points and statistics
 * and keeps a stack of the boxes around the current position. VerifyOverlay runs this walk first,
 * since the root box and the point set are worth comparing only once the structure holds.
 */
#include "tests/support/lmk_checker.h"

#include <algorithm>
#include <sstream>

namespace lmk::test {

namespace {

// One type byte, a four-byte size and four four-byte box edges: 1 + 4 + 16 = 21. The first record
// inside an area starts right behind them.
constexpr std::int64_t kAreaHead = 21;
constexpr std::int64_t kMaxPointRecord = 1029;
// Tested from both sides: a leaf above this count should have been divided, and a divided quarter
// at or below it should have stayed a leaf.
constexpr std::int64_t kLeafLimit = 20;

template <typename... Args>
std::string Cat(const Args&... args) {
  std::ostringstream out;
  (out << ... << args);
  return out.str();
}

const char* SlotName(bool halves, int slot) {
  if (halves) return slot == 0 ? "western" : "eastern";
  return slot == 0 ? "southern" : "northern";
}

// What an area is in the tree; decides what it may hold.
enum class Role { kRoot, kHalf, kQuarter };

const char* RoleName(Role role) {
  switch (role) {
    case Role::kRoot:
      return "root area";
    case Role::kHalf:
      return "longitude half";
    case Role::kQuarter:
      return "latitude quarter";
  }
  return "area";
}

// The node whose halves were cut, with its half width and height.
struct Cut {
  std::int64_t offset = 0;
  LmkBox box;
  std::int64_t e = 0;
  std::int64_t h = 0;
};

// One pass over one file. It holds references to the bytes and the result, so both must outlive
// it, and it writes into the result as it goes: after a failure the result still has the points
// and counts gathered before the fault.
class Walker {
 public:
  Walker(const std::string& bytes, int pointType, LmkCheckResult& result)
      : bytes_(bytes), pointType_(pointType), result_(result) {}

  // Establishes what WalkArea takes for granted about the root: a complete head, type 1, and a
  // size between 21 and the file length. The order matters, because each check makes the next read
  // stay inside the bytes.
  bool Run() {
    const std::int64_t length = static_cast<std::int64_t>(bytes_.size());
    if (length == 0) return Fail("the file is empty; expected the root area record");
    if (length < 5)
      return Fail(Cat("the file is ", length, " bytes long, too short for a record head"));
    int type = U8(0);
    std::int64_t size = I32(1);
    if (type != 1) {
      return Fail(Cat("the record at offset 0 has type ", type,
                      "; the file must begin with the root area (type 1)"));
    }
    if (size < kAreaHead) {
      return Fail(
          Cat("root area at offset 0: size ", size, " is smaller than the 21-byte area head"));
    }
    if (size > length) {
      return Fail(Cat("root area at offset 0: size ", size, " exceeds the file length ", length));
    }
    // Stored before the walk, so the root box is known even when a record further down fails.
    result_.rootBox = Box(0);
    std::int64_t count = 0;
    if (!WalkArea(0, Role::kRoot, Cut{}, 1, &count)) return false;
    // Looked at only after the walk, so a fault inside the tree is reported in preference to
    // trailing bytes.
    if (size < length) {
      return Fail(Cat("trailing bytes: the root area ends at offset ", size, " but the file is ",
                      length, " bytes long; a file holds exactly one top-level record"));
    }
    return true;
  }

 private:
  // Keeps the first message and returns false, so that a caller can return the result of Fail
  // directly and the recursion unwinds without replacing the message.
  bool Fail(const std::string& message) {
    if (result_.error.empty()) result_.error = message;
    return false;
  }

  // Neither reader checks bounds; callers must first know that the bytes exist. The cast keeps
  // bytes above 127 from turning negative.
  int U8(std::int64_t off) const { return static_cast<unsigned char>(bytes_[off]); }
  // Little-endian: the loop starts at the highest byte. The bytes 05 01 00 00 give 0x105 = 261,
  // and four bytes of FF give -1. The value is built unsigned so that the shifts cannot overflow a
  // signed type.
  std::int32_t I32(std::int64_t off) const {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes_[off + i]);
    return static_cast<std::int32_t>(v);
  }
  LmkBox Box(std::int64_t areaOffset) const {
    return LmkBox{I32(areaOffset + 5), I32(areaOffset + 9), I32(areaOffset + 13),
                  I32(areaOffset + 17)};
  }

  // The area at `off` has a valid head and lies inside its parent. Walks its
  // records in file order and goes down into each area as it comes to it, so
  // that the innermost fault is the one reported. Adds the points beneath the
  // area to *count.
  bool WalkArea(std::int64_t off, Role role, const Cut& cut, int depth, std::int64_t* count) {
    // Counted before any check, so a faulty area is included in the count.
    ++result_.areaCount;
    const LmkBox box = Box(off);
    const std::int64_t end = off + I32(off + 1);
    if (box.west >= box.east || box.south >= box.north) {
      return Fail(Cat(RoleName(role), " at offset ", off, " has an empty box ", ToString(box)));
    }
    if (off + kAreaHead == end) {
      return Fail(Cat(RoleName(role), " at offset ", off,
                      " holds no records; an area holds areas or points"));
    }
    // The root and divided quarters hold halves cut from themselves; a half
    // holds quarters cut from the node that its parent divided.
    const bool halves = role != Role::kHalf;
    // Rounds half the extent up, in 64 bits so that extreme edges cannot overflow. A node from
    // west 0 to east 41 has e = 42 / 2 = 21; with east 40 it is 41 / 2 = 20. A half passes its
    // parent's cut on unchanged, because its quarters are measured from that node and not from the
    // half.
    const Cut childCut = halves ? Cut{off, box, (std::int64_t{box.east} - box.west + 1) / 2,
                                      (std::int64_t{box.north} - box.south + 1) / 2}
                                : cut;
    // Popped once the records are done. A failing return leaves the entry behind, which does not
    // matter because the whole walk ends there.
    enclosing_.push_back({off, box});

    bool holdsAreas = false;
    std::int64_t areas = 0, points = 0, beneath = 0;
    // Below both slots, so the first area may take either one: a lone eastern or northern area is
    // accepted.
    int previousSlot = -1;
    std::int64_t previousOffset = 0;
    std::int32_t previousX = 0;
    for (std::int64_t pos = off + kAreaHead; pos < end;) {
      if (end - pos < 5) {
        return Fail(Cat("area at offset ", off, ": size ", end - off,
                        " is not 21 plus the sizes of its records: ", end - pos,
                        " bytes left at offset ", pos, " are too few for a record head"));
      }
      const int type = U8(pos);
      const std::int64_t size = I32(pos + 1);
      if (type == 0) {
        return Fail(Cat("deleted record (type 0) at offset ", pos, "; the builder writes none"));
      }
      if (type != 1 && type != 2 && type != 3) {
        return Fail(Cat("record at offset ", pos, " has the unknown type ", type));
      }
      // A point record has 13 bytes of type, size, x and y, then at least one zero byte per
      // string: 13 + 1 for type 2, 13 + 3 for type 3. As no size below the minimum passes, the
      // loop also moves forward with each record.
      const std::int64_t minimum = type == 1 ? kAreaHead : type == 2 ? 14 : 16;
      if (size < minimum) {
        return Fail(Cat("record at offset ", pos, " of type ", type, " has size ", size,
                        ", below the smallest size ", minimum));
      }
      // Keeps each record inside its area. Since the area itself lies inside its parent, up to the
      // root and the file length, later reads within the record stay inside the bytes.
      if (pos + size > end) {
        return Fail(Cat("area at offset ", off, ": size ", end - off,
                        " is not 21 plus the sizes of its records: the record at offset ", pos,
                        " (size ", size, ") ends at ", pos + size, ", past the area's end at ",
                        end));
      }
      // The first record settles whether this area holds areas or points; the ones after it must
      // agree.
      if (pos == off + kAreaHead) {
        holdsAreas = type == 1;
        if (!holdsAreas && role != Role::kQuarter) {
          return Fail(Cat(RoleName(role), " at offset ", off, " holds point records; ",
                          role == Role::kRoot ? "the root always holds longitude halves"
                                              : "a half holds latitude quarters"));
        }
        // Checked before going down, so that boxes which no longer shrink
        // cannot nest without end.
        if (holdsAreas && role == Role::kQuarter && (cut.e < 2 || cut.h < 2)) {
          // A node one unit wide has e = (1 + 1) / 2 = 1, so its half would be as wide as the node
          // itself. A width of 3 is the smallest that gives 2.
          return Fail(Cat("latitude quarter at offset ", off,
                          " is divided although the node it was cut from (offset ", cut.offset,
                          ") has half width ", cut.e, " and half height ", cut.h,
                          "; below 2 a quarter stays a leaf"));
        }
      } else if ((type == 1) != holdsAreas) {
        return Fail(Cat(RoleName(role), " at offset ", off,
                        " mixes area and point records (record at offset ", pos, ")"));
      }

      if (holdsAreas) {
        if (++areas > 2) {
          return Fail(Cat(RoleName(role), " at offset ", off, " holds a third area (offset ", pos,
                          "); at most 2"));
        }
        const LmkBox cb = Box(pos);
        // For quarters, `box` is the half being walked, while childCut still describes the node
        // above it.
        const int slot = halves ? HalfSlot(pos, cb, childCut) : QuarterSlot(pos, cb, box, childCut);
        if (slot < 0) return false;
        if (slot == previousSlot) {
          return Fail(Cat("areas at offsets ", previousOffset, " and ", pos, " both take the ",
                          SlotName(halves, slot), " slot of the ", RoleName(role), " at offset ",
                          off));
        }
        if (slot < previousSlot) {
          return Fail(Cat("the ", SlotName(halves, slot), " area at offset ", pos,
                          " follows its sibling at offset ", previousOffset, "; ",
                          halves ? "west must come before east" : "south must come before north"));
        }
        previousSlot = slot;
        previousOffset = pos;
        // Both children add to the same `beneath`, which ends up as the number of points at every
        // depth below this area.
        if (!WalkArea(pos, halves ? Role::kHalf : Role::kQuarter, childCut, depth + 1, &beneath)) {
          return false;
        }
      } else {
        CheckedPoint cp;
        cp.offset = pos;
        cp.leafOffset = off;
        cp.depth = depth;
        // ReadPoint must come first: it fills in the coordinates that Inside tests.
        if (!ReadPoint(pos, &cp.point) || !Inside(pos, cp.point)) return false;
        // The count guards the first point, for which previousX holds no real longitude yet. Equal
        // longitudes pass.
        if (points > 0 && cp.point.x < previousX) {
          return Fail(Cat("point at offset ", pos, " has longitude ", cp.point.x,
                          ", smaller than the ", previousX,
                          " of the point before it in the leaf at offset ", off,
                          "; points go in ascending longitude"));
        }
        previousX = cp.point.x;
        ++points;
        result_.points.push_back(std::move(cp));
      }
      pos += size;
    }
    enclosing_.pop_back();

    if (holdsAreas) {
      // Only quarters are held to this, since the root is divided however few points there are.
      // Halves with 15 and 5 points make 20 and fail; one point more passes.
      if (role == Role::kQuarter && beneath <= kLeafLimit) {
        return Fail(Cat("latitude quarter at offset ", off, " is divided although it holds only ",
                        beneath, " points; up to 20 stay in one leaf"));
      }
      *count += beneath;
      return true;
    }
    // The mirror of the division rule: a leaf may exceed 20 points only where the node was too
    // narrow or too low to cut, as happens when many points share one position.
    if (points > kLeafLimit && cut.e >= 2 && cut.h >= 2) {
      return Fail(Cat("leaf quarter at offset ", off, " holds ", points,
                      " points; it should have been divided, since the node it was cut from "
                      "(offset ",
                      cut.offset, ") has half width ", cut.e, " and half height ", cut.h));
    }
    ++result_.leafCount;
    result_.largestLeaf = std::max(result_.largestLeaf, points);
    result_.maxDepth = std::max(result_.maxDepth, depth);
    *count += points;
    return true;
  }

  // Slot 0 or 1 of a longitude half cut from `cut`, or -1 after a failure.
  int HalfSlot(std::int64_t child, const LmkBox& cb, const Cut& cut) {
    const LmkBox& p = cut.box;
    for (int slot = 0; slot < 2; ++slot) {
      std::int64_t west = std::int64_t{p.west} + slot * cut.e;
      // The east edge is compared untrimmed. For a node from 0 to 41 with e = 21 the halves are 0
      // to 21 and 21 to 42, so the eastern one reaches a unit past its node.
      if (cb.west == west && cb.east == west + cut.e && cb.north == p.north &&
          cb.south == p.south) {
        return slot;
      }
    }
    Fail(Cat("longitude half at offset ", child, " has the box ", ToString(cb),
             "; a half of the area at offset ", cut.offset, " ", ToString(p), " with half width ",
             cut.e, " must have west ", p.west, " or ", std::int64_t{p.west} + cut.e,
             ", east that west + ", cut.e, ", north ", p.north, " and south ", p.south));
    return -1;
  }

  // Slot 0 or 1 of a latitude quarter of `half`, or -1 after a failure.
  int QuarterSlot(std::int64_t child, const LmkBox& cb, const LmkBox& half, const Cut& cut) {
    const LmkBox& p = cut.box;
    // Trims that overhang: under the half 21 to 42 of a node ending at 41, a quarter ends at 41.
    const std::int64_t east = std::min<std::int64_t>(half.east, p.east);
    for (int slot = 0; slot < 2; ++slot) {
      std::int64_t south = std::int64_t{p.south} + slot * cut.h;
      // The north edge is trimmed likewise. For south 0, north 41 and h = 21 the quarters are 0 to
      // 21 and 21 to 41.
      std::int64_t north = std::min<std::int64_t>(south + cut.h, p.north);
      if (cb.west == half.west && cb.east == east && cb.south == south && cb.north == north) {
        return slot;
      }
    }
    Fail(Cat("latitude quarter at offset ", child, " has the box ", ToString(cb),
             "; a quarter of its half ", ToString(half), " cut from the area at offset ",
             cut.offset, " ", ToString(p), " with half height ", cut.h, " must have west ",
             half.west, ", east ", east, ", south ", p.south, " or ", std::int64_t{p.south} + cut.h,
             " and north min(south + ", cut.h, ", ", p.north, ")"));
    return -1;
  }

  // Tests the point against every box around it, the innermost first.
  bool Inside(std::int64_t pos, const TestPoint& point) {
    for (auto it = enclosing_.rbegin(); it != enclosing_.rend(); ++it) {
      const LmkBox& b = it->box;
      // West and south belong to the box, east and north do not, so a point on the line between
      // two halves fits only the eastern one.
      if (!(b.west <= point.x && point.x < b.east && b.south <= point.y && point.y < b.north)) {
        return Fail(Cat("point at offset ", pos, " (x ", point.x, ", y ", point.y,
                        ") lies outside the box ", ToString(b), " of the area at offset ",
                        it->offset));
      }
    }
    return true;
  }

  // The record at `pos` has a point type and lies inside its area.
  bool ReadPoint(std::int64_t pos, TestPoint* point) {
    const int type = U8(pos);
    const std::int64_t size = I32(pos + 1);
    if (type != pointType_) {
      return Fail(Cat("point record at offset ", pos, " has type ", type,
                      "; every point record of this file should have type ", pointType_));
    }
    if (size > kMaxPointRecord) {
      return Fail(Cat("point record at offset ", pos, " is ", size, " bytes long; at most ",
                      kMaxPointRecord));
    }
    point->x = I32(pos + 5);
    point->y = I32(pos + 9);
    if (point->x <= -18000000 || point->x >= 18000000 || point->y <= -9000000 || point->y >= 9000000) {
      return Fail(Cat("point at offset ", pos, " (x ", point->x, ", y ", point->y,
                      ") lies on or beyond the world's edge"));
    }
    const int strings = type == 2 ? 1 : 3;
    std::string* fields[] = {&point->name, &point->second, &point->third};
    std::int64_t at = pos + 13;
    const std::int64_t end = pos + size;
    for (int i = 0; i < strings; ++i) {
      std::int64_t zero = at;
      while (zero < end && bytes_[zero] != '\0') ++zero;
      if (zero == end) {
        return Fail(Cat("point record at offset ", pos, " (size ", size, "): string ", i + 1,
                        " of ", strings, " has no zero byte inside the record"));
      }
      fields[i]->assign(bytes_, at, zero - at);
      at = zero + 1;
    }
    // The strings must use up the record exactly. A type 2 record named "abc" takes 14 + 3 = 17
    // bytes, and a size of 18 fails here.
    if (at != end) {
      const std::int64_t lengths = static_cast<std::int64_t>(
          point->name.size() + point->second.size() + point->third.size());
      return Fail(Cat("point record at offset ", pos, " has size ", size, " but its strings give ",
                      (type == 2 ? 14 : 16) + lengths, " (", type == 2 ? "14" : "16", " + ",
                      lengths, ")"));
    }
    return true;
  }

  struct Enclosing {
    std::int64_t offset;
    LmkBox box;
  };

  const std::string& bytes_;
  const int pointType_;
  LmkCheckResult& result_;
  // The areas from the root down to the one being walked, innermost last.
  std::vector<Enclosing> enclosing_;
};

void AppendEscaped(std::string& out, const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  // Read as unsigned so that c >> 4 stays within 0 to 15. Quotes and backslashes are escaped too,
  // which keeps the quoted text unambiguous: byte 10 becomes \x0a.
  for (unsigned char c : s) {
    if (c >= 32 && c < 127 && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

}  // namespace

bool operator==(const LmkBox& a, const LmkBox& b) {
  return a.east == b.east && a.north == b.north && a.west == b.west && a.south == b.south;
}

std::string ToString(const LmkBox& box) {
  return Cat("(east ", box.east, ", north ", box.north, ", west ", box.west, ", south ", box.south,
             ")");
}

LmkCheckResult CheckLmkFile(const std::string& bytes, int pointType) {
  LmkCheckResult result;
  Walker walker(bytes, pointType, result);
  result.ok = walker.Run();
  return result;
}

LmkBox ExpectedRootBox(const std::vector<TestPoint>& points) {
  // An all-zero box matches no file that passes CheckLmkFile, because a root area with an empty
  // box is refused there.
  if (points.empty()) return LmkBox{};
  // Only the first point gets the extra margin, so the order of the points matters. For x = 5 then
  // 9, east goes 6, 9 and finally 10, and west goes 4 and finally 3. For 9 then 5 the result is
  // east 11 and west 4.
  std::int64_t east = std::int64_t{points[0].x} + 1, west = std::int64_t{points[0].x} - 1;
  std::int64_t north = std::int64_t{points[0].y} + 1, south = std::int64_t{points[0].y} - 1;
  for (const TestPoint& p : points) {
    east = std::max<std::int64_t>(east, p.x);
    west = std::min<std::int64_t>(west, p.x);
    north = std::max<std::int64_t>(north, p.y);
    south = std::min<std::int64_t>(south, p.y);
  }
  return LmkBox{static_cast<std::int32_t>(east + 1), static_cast<std::int32_t>(north + 1),
                static_cast<std::int32_t>(west - 1), static_cast<std::int32_t>(south - 1)};
}

std::vector<TestPoint> PointsOf(const std::vector<CheckedPoint>& points) {
  std::vector<TestPoint> out;
  out.reserve(points.size());
  for (const CheckedPoint& p : points) out.push_back(p.point);
  return out;
}

std::string Describe(const TestPoint& p) {
  std::string out = Cat("x=", p.x, " y=", p.y, " name=\"");
  AppendEscaped(out, p.name);
  out += "\" second=\"";
  AppendEscaped(out, p.second);
  out += "\" third=\"";
  AppendEscaped(out, p.third);
  return out + "\"";
}

// Sorts copies of both sets and merges them, pairing equal points one to one so that repeats
// count. With A, A, B found and A, B, B expected, one A is unexpected and one B is missing.
std::string DiffPointSets(const std::vector<TestPoint>& actual,
                          const std::vector<TestPoint>& expected, std::size_t maxShown) {
  std::vector<TestPoint> a = actual, e = expected;
  std::sort(a.begin(), a.end());
  std::sort(e.begin(), e.end());
  // These point into the sorted copies, which must not change from here on.
  std::vector<const TestPoint*> missing, unexpected;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < e.size()) {
    // The end tests come first, so neither set is read past its last point.
    if (j == e.size() || (i < a.size() && a[i] < e[j])) {
      unexpected.push_back(&a[i++]);
    } else if (i == a.size() || e[j] < a[i]) {
      missing.push_back(&e[j++]);
    } else {
      ++i;
      ++j;
    }
  }
  if (missing.empty() && unexpected.empty()) return "";
  std::string out = Cat("point sets differ: ", a.size(), " points found, ", e.size(), " expected; ",
                        missing.size(), " expected points missing, ", unexpected.size(),
                        " found points not expected (counting repeats)\n");
  // The limit applies to each list separately; the counts in the heading stay complete.
  auto list = [&](const char* label, const std::vector<const TestPoint*>& points) {
    for (std::size_t k = 0; k < points.size() && k < maxShown; ++k) {
      out += Cat("  ", label, ": ", Describe(*points[k]), "\n");
    }
    if (points.size() > maxShown)
      out += Cat("  ... and ", points.size() - maxShown, " more ", label, "\n");
  };
  list("missing", missing);
  list("unexpected", unexpected);
  return out;
}

std::string DiffPointSets(const std::vector<CheckedPoint>& actual,
                          const std::vector<TestPoint>& expected, std::size_t maxShown) {
  return DiffPointSets(PointsOf(actual), expected, maxShown);
}

std::string VerifyOverlay(const std::string& bytes, const std::vector<TestPoint>& expected) {
  // One point with a second or third string makes type 3 the required type for every record in the
  // file.
  const int type = NeedsExtendedRecords(expected) ? 3 : 2;
  LmkCheckResult r = CheckLmkFile(bytes, type);
  if (!r.ok) return Cat("malformed overlay (point records of type ", type, "): ", r.error);
  const LmkBox box = ExpectedRootBox(expected);
  if (!(r.rootBox == box)) {
    return Cat("root box ", ToString(r.rootBox), ", expected ", ToString(box));
  }
  return DiffPointSets(r.points, expected);
}

}  // namespace lmk::test
