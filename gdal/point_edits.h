// The changes made to an overlay's points while it is open for update, kept
// apart from the points themselves: a point's new state by its FID (the
// offset of its record), the FIDs of deleted ones, and the points added, in
// the order they came. The file's own points are never all copied.
#ifndef LMK_GDAL_POINT_EDITS_H_
#define LMK_GDAL_POINT_EDITS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lmk::ogr {

// A point as the overlay will hold it: units of 1e-5 degree, and its
// strings as the overlay's bytes.
struct EditedPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::string name, second, third;
  bool operator==(const EditedPoint&) const = default;
};

class PointEdits {
 public:
  // Added points get FIDs from `firstAdded` on, beyond every record of the
  // file (the file's length).
  explicit PointEdits(std::int64_t firstAdded) : firstAdded_(firstAdded) {}

  bool any() const { return !changed_.empty() || !added_.empty(); }
  // Counts the changes, so that a build can tell whether any came since.
  std::uint64_t version() const { return version_; }

  enum class State { kUnchanged, kSet, kDeleted };
  // What became of the point of `fid`, an added one included; `point` is
  // set for kSet (an added point that still exists is kSet).
  State StateOf(std::int64_t fid, const EditedPoint** point) const;
  bool IsAdded(std::int64_t fid) const { return fid >= firstAdded_; }

  // A point of the file or an added one takes a new state.
  void Set(std::int64_t fid, EditedPoint point);
  void Delete(std::int64_t fid);
  // Returns the new point's FID.
  std::int64_t Add(EditedPoint point);

  // The file's points that were set, by FID (for the readings that must
  // find those moved into a filter's box).
  const std::map<std::int64_t, std::optional<EditedPoint>>& changed() const { return changed_; }
  // The added points in order; an empty slot for one deleted again. The
  // FID of slot i is firstAdded() + i.
  const std::vector<std::optional<EditedPoint>>& added() const { return added_; }
  std::int64_t firstAdded() const { return firstAdded_; }

 private:
  std::int64_t firstAdded_;
  std::uint64_t version_ = 0;
  std::map<std::int64_t, std::optional<EditedPoint>> changed_;  // no value: deleted
  std::vector<std::optional<EditedPoint>> added_;
};

}  // namespace lmk::ogr

#endif  // LMK_GDAL_POINT_EDITS_H_
