#include "lmk/structure_check.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>
#include <new>
#include <string>

#include "lib/build/degree_units.h"
#include "lib/check/check_on_pool.h"
#include "lib/check/nested_boxes.h"
#include "lmk/lmk_reader.h"
#include "lmk/lmk_record.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

constexpr std::int64_t kLeafLimit = 20;
constexpr std::int64_t kMaxPointRecord = 1029;

std::string Num(std::int64_t v) { return std::to_string(v); }

std::string BoxText(const BoundingBox& b) {
  return "(east " + Num(b.east) + ", north " + Num(b.north) + ", west " + Num(b.west) + ", south " +
         Num(b.south) + ")";
}

std::string EdgeText(std::int32_t x, std::int32_t y) {
  return "point (x " + Num(x) + ", y " + Num(y) +
         ") on or beyond the world's edge; points lie strictly inside -18000000 < x < 18000000, "
         "-9000000 < y < 9000000";
}

int FormatRuleOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kEndInSize:
      return kRuleHeadComplete;
    case ErrorKind::kUnknownType:
      return kRuleKnownType;
    case ErrorKind::kShortPoint:
    case ErrorKind::kShortExtended:
    case ErrorKind::kSizeTooSmall:
      return kRuleMinimumSize;
    case ErrorKind::kBeyondParent:
      return kRuleWithinParent;
    case ErrorKind::kAreaSizeMismatch:
      return kRuleAreaSize;
    default:
      return 0;  // not a fault of the file
  }
}

// What an area is in the tree; it decides what the area may hold.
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

// A node whose halves are cut, with its half width and half height.
struct Cut {
  std::int64_t offset = 0;
  BoundingBox box;
  std::int64_t e = 0;
  std::int64_t h = 0;
};

Cut CutOf(std::int64_t offset, const BoundingBox& box) {
  return {offset, box, (std::int64_t{box.east} - box.west + 1) / 2,
          (std::int64_t{box.north} - box.south + 1) / 2};
}

struct Frame {
  std::int64_t offset = 0;
  BoundingBox box;
  Role role = Role::kRoot;
  Cut childCut;  // the node the children of this area are cut from
  Cut cutFrom;   // a quarter: the node it was cut from
  bool any = false;
  bool holdsAreas = false;
  bool wrongHolder = false;  // a fault about what it holds is reported
  int areas = 0;
  int previousSlot = -1;
  std::int64_t points = 0;
  std::int64_t beneath = 0;  // points in the areas inside
  std::int32_t previousX = 0;
};

class ShapeCheck {
 public:
  ShapeCheck(CheckReport* report, std::size_t maxFaults, std::int64_t fileLength)
      : report_(report), maxFaults_(maxFaults), fileLength_(fileLength) {}

  bool full() const { return report_->faults.size() >= maxFaults_; }

  void Add(const LmkRecord& r) {
    // Leave the areas that end before this record.
    while (static_cast<int>(frames_.size()) > r.depth) Close();
    if (r.depth == 0) TopLevel(r);
    if (r.type == kLmkArea) {
      Area(r);
    } else if (r.IsPoint()) {
      Point(r);
    } else if (!frames_.empty()) {
      Fault(kRuleAreaContents, r.offset,
            "deleted record inside the area at offset " + Num(frames_.back().offset) +
                "; areas hold areas or point records");
    }
  }

  void Finish() {
    if (!sawRecord_) Fault(kRuleOneRoot, 0, "the file is empty; it should hold the root area");
    while (!frames_.empty()) Close();
  }

 private:
  void Fault(int rule, std::int64_t offset, std::string text) {
    if (!full()) report_->faults.push_back({rule, offset, std::move(text)});
  }

  // The root is the first record; anything after it at the top level (the
  // root's size then falls short of the file) is reported once, where it is.
  void TopLevel(const LmkRecord& r) {
    if (!sawRecord_) {
      sawRecord_ = true;
      if (r.type != kLmkArea) {
        rootReported_ = true;
        Fault(kRuleOneRoot, r.offset,
              "the file begins with a record of type " + Num(r.type) +
                  "; it should be the root area");
      }
    } else if (!rootReported_) {
      rootReported_ = true;
      // A stream's length is not known before its end.
      Fault(kRuleOneRoot, r.offset,
            "a second top-level record; the root should be the only one, as long as the file" +
                (fileLength_ >= 0 ? " (" + Num(fileLength_) + " bytes)" : std::string()));
    }
  }

  // Notes that `parent` holds a record of the given kind; false after a
  // fault about mixing.
  bool Holds(Frame& parent, bool area, std::int64_t offset) {
    if (!parent.any) {
      parent.any = true;
      parent.holdsAreas = area;
      return true;
    }
    if (parent.holdsAreas == area) return true;
    Fault(kRuleAreaContents, offset,
          std::string(area ? "area" : "point record") + " in the " + RoleName(parent.role) +
              " at offset " + Num(parent.offset) + ", which holds " +
              (area ? "point records" : "areas") + "; never both");
    return false;
  }

  void Area(const LmkRecord& r) {
    Frame child;
    child.offset = r.offset;
    child.box = r.box;
    if (!frames_.empty()) {
      Frame& parent = frames_.back();
      Holds(parent, true, r.offset);
      if (++parent.areas == 3) {
        Fault(kRuleAreaContents, r.offset,
              "a third area in the " + std::string(RoleName(parent.role)) + " at offset " +
                  Num(parent.offset) + "; at most two");
      }
      const bool half = parent.role != Role::kHalf;
      child.role = half ? Role::kHalf : Role::kQuarter;
      if (half && parent.role == Role::kQuarter && parent.areas == 1 &&
          (parent.cutFrom.e < 2 || parent.cutFrom.h < 2)) {
        Fault(kRuleLeafSize, parent.offset,
              "latitude quarter divided although the node it was cut from (offset " +
                  Num(parent.cutFrom.offset) + ") has half width " + Num(parent.cutFrom.e) +
                  " and half height " + Num(parent.cutFrom.h) + "; below 2 a quarter stays a leaf");
      }
      int slot =
          half ? HalfSlot(r.box, parent.childCut) : QuarterSlot(r.box, parent.box, parent.childCut);
      if (slot < 0) {
        Fault(kRuleExactCuts, r.offset,
              std::string(RoleName(child.role)) + " with the box " + BoxText(r.box) + " is no " +
                  (half ? "half" : "quarter") + " of the node at offset " +
                  Num(parent.childCut.offset) + " " + BoxText(parent.childCut.box));
      } else if (slot <= parent.previousSlot) {
        Fault(kRuleChildOrder, r.offset,
              slot == parent.previousSlot
                  ? std::string("a second ") +
                        (half ? (slot ? "eastern" : "western") : (slot ? "northern" : "southern")) +
                        " " + RoleName(child.role) + " in the area at offset " + Num(parent.offset)
                  : std::string(half ? "western half after the eastern one"
                                     : "southern quarter after the northern one") +
                        " in the area at offset " + Num(parent.offset));
      }
      if (slot >= 0) parent.previousSlot = slot;
      child.cutFrom = parent.childCut;
      child.childCut = child.role == Role::kHalf ? parent.childCut : CutOf(r.offset, r.box);
    } else {
      child.role = Role::kRoot;
      child.childCut = CutOf(r.offset, r.box);
    }
    frames_.push_back(child);
    boxes_.Push(r.box);
  }

  static int HalfSlot(const BoundingBox& b, const Cut& cut) {
    for (int slot = 0; slot < 2; ++slot) {
      std::int64_t west = std::int64_t{cut.box.west} + slot * cut.e;
      if (b.west == west && b.east == west + cut.e && b.north == cut.box.north &&
          b.south == cut.box.south) {
        return slot;
      }
    }
    return -1;
  }

  static int QuarterSlot(const BoundingBox& b, const BoundingBox& half, const Cut& cut) {
    const std::int64_t east = std::min<std::int64_t>(half.east, cut.box.east);
    for (int slot = 0; slot < 2; ++slot) {
      std::int64_t south = std::int64_t{cut.box.south} + slot * cut.h;
      std::int64_t north = std::min<std::int64_t>(south + cut.h, cut.box.north);
      if (b.west == half.west && b.east == east && b.south == south && b.north == north)
        return slot;
    }
    return -1;
  }

  void Point(const LmkRecord& r) {
    if (pointType_ < 0) {
      pointType_ = r.type;
    } else if (r.type != pointType_) {
      Fault(kRuleOnePointType, r.offset,
            "point record of type " + Num(r.type) +
                " in a file whose first point record has type " + Num(pointType_));
    }
    if (r.size > kMaxPointRecord) {
      Fault(kRuleRecordLimit, r.offset, "point record of " + Num(r.size) + " bytes; at most 1,029");
    }
    if (!InsideWorld(r.x, r.y)) Fault(kRuleInsideWorld, r.offset, EdgeText(r.x, r.y));
    if (frames_.empty()) return;  // a top-level point: reported as a second root
    Frame& parent = frames_.back();
    bool fits = Holds(parent, false, r.offset);
    if (fits && parent.role != Role::kQuarter && !parent.wrongHolder) {
      parent.wrongHolder = true;
      Fault(kRuleExactCuts, parent.offset,
            std::string(RoleName(parent.role)) + " holds a point record (offset " + Num(r.offset) +
                "); only latitude quarters hold points");
    }
    if (parent.points > 0 && r.x < parent.previousX) {
      Fault(kRulePointOrder, r.offset,
            "point at longitude " + Num(r.x) + " after one at " + Num(parent.previousX) +
                " in the area at offset " + Num(parent.offset) +
                "; points go in ascending longitude");
    }
    parent.previousX = r.x;
    ++parent.points;
    // The fault names the innermost area whose box misses the point: a
    // longitude half may reach past its parent's east edge, so the leaf's
    // own box does not answer for the boxes around it.
    if (!boxes_.AllContain(r.x, r.y)) {
      const Frame& f = frames_[static_cast<std::size_t>(boxes_.InnermostMiss(r.x, r.y))];
      Fault(kRulePointInside, r.offset,
            "point (x " + Num(r.x) + ", y " + Num(r.y) + ") outside the box " + BoxText(f.box) +
                " of the area at offset " + Num(f.offset));
    }
  }

  // Leaves the innermost area.
  void Close() {
    const Frame& f = frames_.back();
    if (!f.any) {
      Fault(kRuleAreaContents, f.offset,
            std::string(RoleName(f.role)) + " that holds nothing; an area holds areas or points");
    }
    std::int64_t total = f.points + f.beneath;
    if (f.role == Role::kQuarter) {
      if (f.holdsAreas && f.beneath <= kLeafLimit) {
        Fault(kRuleLeafSize, f.offset,
              "latitude quarter divided although it holds only " + Num(f.beneath) +
                  " points; up to 20 stay in one leaf");
      } else if (!f.holdsAreas && f.points > kLeafLimit && f.cutFrom.e >= 2 && f.cutFrom.h >= 2) {
        Fault(kRuleLeafSize, f.offset,
              "leaf of " + Num(f.points) +
                  " points, which should have been divided: the node it was "
                  "cut from (offset " +
                  Num(f.cutFrom.offset) + ") has half width " + Num(f.cutFrom.e) +
                  " and half height " + Num(f.cutFrom.h));
      }
    }
    frames_.pop_back();
    boxes_.Pop();
    if (!frames_.empty()) frames_.back().beneath += total;
  }

  CheckReport* report_;
  std::size_t maxFaults_;
  std::int64_t fileLength_;
  std::vector<Frame> frames_;
  NestedBoxes boxes_;  // the boxes of frames_, place for place
  bool sawRecord_ = false;
  bool rootReported_ = false;
  int pointType_ = -1;
};

}  // namespace

const char* RuleText(int rule) {
  switch (rule) {
    case kRuleHeadComplete:
      return "records are packed from the first byte on, and the file does not end inside a record "
             "head";
    case kRuleKnownType:
      return "every record type is 0, 1, 2 or 3";
    case kRuleMinimumSize:
      return "a record's size is at least 5 (deleted), 21 (area), 14 (point) or 16 (extended "
             "point)";
    case kRuleWithinParent:
      return "a record ends within its area, and a top-level record within the file";
    case kRuleAreaSize:
      return "an area's size is 21 plus the sizes of the records directly inside it";
    case kRuleOneRoot:
      return "the file holds one top-level record, an area whose size is the file's length";
    case kRuleAreaContents:
      return "an area holds one or two areas or one or more point records, never both, never "
             "nothing";
    case kRuleExactCuts:
      return "the root and divided quarters hold longitude halves, halves hold latitude quarters, "
             "only "
             "quarters hold points, and every box is the exact cut of the node it was cut from";
    case kRuleChildOrder:
      return "west before east and south before north, each at most once";
    case kRulePointOrder:
      return "the points of an area come in ascending longitude";
    case kRulePointInside:
      return "every point lies inside every box around it";
    case kRuleLeafSize:
      return "at most 20 points per leaf unless the node it was cut from had a half side below 2; "
             "a "
             "quarter is divided only when it holds more than 20 points and that node's half sides "
             "are "
             "both at least 2";
    case kRuleRecordLimit:
      return "point records are at most 1,029 bytes long";
    case kRuleOnePointType:
      return "all point records of the file have one type";
    case kRuleInsideWorld:
      return "every point lies strictly inside the world, -180 < longitude < 180 and -90 < latitude "
             "< 90; the dump of a point on or beyond the edge cannot be built again";
    default:
      return "no such rule";
  }
}

namespace {

// What the rules read of a record, as a batch holds it.
struct BatchRecord {
  std::int64_t offset;
  BoundingBox box;
  std::int32_t depth;
  std::int32_t size;
  std::int32_t x;
  std::int32_t y;
  std::uint8_t type;
};

// Records per batch of the check on several threads: large enough that
// handing a batch on costs little beside its rules, small enough that the
// batches held on the way stay at some megabytes.
constexpr std::size_t kBatchRecords = 16384;
constexpr std::size_t kMostQueued = 8;
// Files up to this size are checked on the calling thread alone.
constexpr std::size_t kPieceBytes = 4 << 20;

BatchRecord BatchRecordOf(const LmkRecord& r) { return {r.offset, r.box, r.depth, r.size, r.x, r.y, r.type}; }

LmkRecord RecordOf(const BatchRecord& b) {
  LmkRecord r;
  r.offset = b.offset;
  r.box = b.box;
  r.depth = b.depth;
  r.size = b.size;
  r.x = b.x;
  r.y = b.y;
  r.type = b.type;
  return r;
}

// The fault that ended the reading, as a format fault or the report's error.
void TellEnd(const Error& e, CheckReport* report) {
  if (int rule = FormatRuleOf(e.kind)) {
    report->faults.push_back({rule, e.offset, e.reason});
  } else {
    report->error = e;
  }
}

// The shape rules applied to the records in batches: one thread reads a
// batch while another checks the batches read before, in their order. Each
// thread does whichever of the two is free and has work, so that one
// thread alone also gets through.
class BatchedCheck {
 public:
  BatchedCheck(LmkReader* reader, ShapeCheck* shape) : reader_(reader), shape_(shape) {}

  // True when the faults filled the report before the reading ended.
  bool Run(WorkerPool& pool) {
    pool.ForEach(static_cast<std::size_t>(std::min(2, pool.threads())),
                 [&](std::size_t i, int) { Work(i == 0); });
    return full_;
  }

 private:
  // The first thread reads when it can, the other checks when it can:
  // each keeps its own state warm.
  void Work(bool reader) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (failed_ || full_ || (ended_ && queue_.empty())) return;
      const bool canRead = !reading_ && !ended_ && queue_.size() < kMostQueued;
      const bool canCheck = !checking_ && !queue_.empty();
      if (canCheck && (!reader || !canRead)) {
        checking_ = true;
        std::vector<BatchRecord> batch = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        bool full = Step([&] { return CheckBatch(batch); });
        lock.lock();
        checking_ = false;
        full_ = full_ || full;
        batch.clear();
        spare_.push_back(std::move(batch));
        turned_.notify_all();
      } else if (canRead) {
        reading_ = true;
        std::vector<BatchRecord> batch;
        if (!spare_.empty()) {
          batch = std::move(spare_.back());
          spare_.pop_back();
        }
        lock.unlock();
        bool ended = Step([&] { return ReadBatch(&batch); });
        lock.lock();
        reading_ = false;
        ended_ = ended;
        if (!batch.empty()) queue_.push_back(std::move(batch));
        turned_.notify_all();
      } else {
        turned_.wait(lock);
      }
    }
  }

  // Runs a step outside the lock; an exception ends every thread's work.
  template <typename F>
  bool Step(const F& step) {
    try {
      return step();
    } catch (...) {
      std::lock_guard<std::mutex> hold(mutex_);
      failed_ = true;
      reading_ = checking_ = false;
      turned_.notify_all();
      throw;
    }
  }

  // Reads up to a batch of records; true at the end of the reading.
  bool ReadBatch(std::vector<BatchRecord>* batch) {
    batch->reserve(kBatchRecords);
    LmkRecord record;
    while (batch->size() < kBatchRecords) {
      Result<bool> next = reader_->Next(&record);
      if (!next.ok() || !*next) return true;  // the reader keeps the fault
      batch->push_back(BatchRecordOf(record));
    }
    return false;
  }

  // True once the report is full.
  bool CheckBatch(const std::vector<BatchRecord>& batch) {
    for (const BatchRecord& b : batch) {
      shape_->Add(RecordOf(b));
      if (shape_->full()) return true;
    }
    return false;
  }

  LmkReader* reader_;
  ShapeCheck* shape_;
  std::mutex mutex_;
  std::condition_variable turned_;
  std::deque<std::vector<BatchRecord>> queue_;  // read, not yet checked, in file order
  std::vector<std::vector<BatchRecord>> spare_;
  bool reading_ = false;
  bool checking_ = false;
  bool ended_ = false;
  bool full_ = false;
  bool failed_ = false;
};

CheckReport Check(ByteSource* source, CheckLevel level, std::size_t maxFaults, WorkerPool* pool) {
  CheckReport report;
  if (maxFaults == 0) maxFaults = 1;
  try {
    const std::int64_t length = source->Size();
    LmkReader reader(source);
    // No rule looks into a point's strings.
    reader.ReadStrings(false);
    ShapeCheck shape(&report, maxFaults, length);
    const bool shapes = level == CheckLevel::kShape;
    bool batched = false;
    if (shapes && pool != nullptr) {
      FileWorkers workers(*pool, length, kPieceBytes);
      if (workers.pool().threads() > 1) {
        if (BatchedCheck(&reader, &shape).Run(workers.pool())) return report;
        batched = true;
      }
    }
    if (!batched) {
      LmkRecord record;
      for (;;) {
        Result<bool> next = reader.Next(&record);
        if (!next.ok() || !*next) break;  // a fault is told below
        if (shapes) {
          shape.Add(record);
          if (shape.full()) return report;
        }
      }
    }
    if (const Error& e = reader.error()) {
      TellEnd(e, &report);
      return report;
    }
    if (shapes) shape.Finish();
  } catch (const std::bad_alloc&) {
    report.error = {ErrorKind::kOutOfMemory, 0, "not enough memory for the check"};
  }
  return report;
}

}  // namespace

CheckReport CheckOverlay(ByteSource* source, CheckLevel level, std::size_t maxFaults) {
  return Check(source, level, maxFaults, nullptr);
}

CheckReport CheckOverlay(ByteSource* source, CheckLevel level, std::size_t maxFaults, WorkerPool& pool) {
  return Check(source, level, maxFaults, &pool);
}

LMK_END_NAMESPACE
