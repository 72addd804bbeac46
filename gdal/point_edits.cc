/*
 * Splits the edits by FID at firstAdded_: changes to the file's points go into a map, added points
 * into a vector indexed by their distance from it. A deletion leaves an empty entry in either, so
 * later added points keep their FIDs.
 */
#include "gdal/point_edits.h"

#include <utility>

namespace lmk::ogr {

PointEdits::State PointEdits::StateOf(std::int64_t fid, const EditedPoint** point) const {
  if (IsAdded(fid)) {
    std::int64_t slot = fid - firstAdded_;
    if (slot >= static_cast<std::int64_t>(added_.size()) || !added_[static_cast<std::size_t>(slot)]) {
      return State::kDeleted;
    }
    *point = &*added_[static_cast<std::size_t>(slot)];
    return State::kSet;
  }
  auto found = changed_.find(fid);
  if (found == changed_.end()) return State::kUnchanged;
  if (!found->second) return State::kDeleted;
  *point = &*found->second;
  return State::kSet;
}

void PointEdits::Set(std::int64_t fid, EditedPoint point) {
  ++version_;
  if (IsAdded(fid)) {
    // The FID must be one that Add returned. Setting a deleted point brings it back.
    added_[static_cast<std::size_t>(fid - firstAdded_)] = std::move(point);
  } else {
    changed_[fid] = std::move(point);
  }
}

void PointEdits::Delete(std::int64_t fid) {
  ++version_;
  if (IsAdded(fid)) {
    added_[static_cast<std::size_t>(fid - firstAdded_)].reset();
  } else {
    // Creates the entry if there was none: an empty entry reads as kDeleted, a missing one as
    // kUnchanged.
    changed_[fid].reset();
  }
}

std::int64_t PointEdits::Add(EditedPoint point) {
  ++version_;
  added_.push_back(std::move(point));
  // With firstAdded_ at 57, the first point added gets 57 and the second 58.
  return firstAdded_ + static_cast<std::int64_t>(added_.size()) - 1;
}

}  // namespace lmk::ogr
