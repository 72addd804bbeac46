#include "lmk/overlay_builder.h"

#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "lib/build/category_entry.h"
#include "lib/build/degree_units.h"
#include "lib/build/record_table.h"
#include "lib/build/tree_writer.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/lmk_record.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

Result<std::int32_t> DegreesToUnits(double degrees, Axis axis) {
  const bool longitude = axis == Axis::kLongitude;
  std::int32_t units;
  if (!UnitsInside(degrees, longitude ? kLongitudeUnitsLimit : kLatitudeUnitsLimit, &units)) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s %.10g outside %s once rounded to 1e-5 degree",
                  longitude ? "longitude" : "latitude", degrees,
                  longitude ? "-180 < longitude < 180" : "-90 < latitude < 90");
    return Error{ErrorKind::kOutOfRange, 0, text};
  }
  return units;
}

// The points straight in the record table that the tree is built from, as
// LmkBuild's importers leave theirs: growing by segments, nothing is copied
// as it grows, and Write needs no second copy of them. Until a point brings
// a second or third string, the points are kept by their names alone.
struct OverlayBuilder::Points {
  RecordTable table;
  ImportBounds box;
  bool extended = false;  // a point has a second or third string
  bool widened = false;   // the table holds every point's three strings
};

OverlayBuilder::OverlayBuilder(BuildOptions options) noexcept : options_(options) {}
OverlayBuilder::~OverlayBuilder() = default;
OverlayBuilder::OverlayBuilder(OverlayBuilder&& other) noexcept
    : options_(other.options_), points_(std::move(other.points_)) {}
OverlayBuilder& OverlayBuilder::operator=(OverlayBuilder&& other) noexcept {
  options_ = other.options_;
  points_ = std::move(other.points_);
  return *this;
}

Error OverlayBuilder::AddPoint(std::int32_t x, std::int32_t y, std::string_view name,
                               std::string_view second, std::string_view third) {
  if (x < kLowestCoordinate || x > kHighestCoordinate || y < kLowestCoordinate ||
      y > kHighestCoordinate) {
    return {ErrorKind::kOutOfRange, 0,
            "coordinates " + std::to_string(x) + ", " + std::to_string(y) + " out of range"};
  }
  for (std::string_view s : {name, second, third}) {
    if (s.find('\0') != std::string_view::npos) {
      return {ErrorKind::kInvalidArgument, 0, "a string holds a zero byte"};
    }
  }
  if (!EntryFits(name, second, third)) {
    return {ErrorKind::kPointTooLong, 0,
            "point of " + std::to_string(EntrySize(name, second, third)) + " bytes; at most " +
                std::to_string(kMaxPointEntry)};
  }
  if (pointCount() == std::numeric_limits<std::int32_t>::max()) {
    return {ErrorKind::kTooLarge, 0, "too many points"};
  }
  try {
    if (!points_) points_ = std::make_unique<Points>();
    if (second.empty() && third.empty() && !points_->widened) {
      points_->table.AppendName(x, y, name);
    } else {
      if (!points_->widened) {
        points_->table.WidenNames();
        points_->widened = true;
      }
      points_->table.Append(x, y, name, second, third);
    }
  } catch (const std::bad_alloc&) {
    return {ErrorKind::kOutOfMemory, 0, "not enough memory for another point"};
  }
  if (!second.empty() || !third.empty()) points_->extended = true;
  points_->box.Add(x, y);
  return {};
}

Error OverlayBuilder::AddPointDegrees(double longitude, double latitude, std::string_view name,
                                      std::string_view second, std::string_view third) {
  Result<std::int32_t> x = DegreesToUnits(longitude, Axis::kLongitude);
  if (!x.ok()) return x.error();
  Result<std::int32_t> y = DegreesToUnits(latitude, Axis::kLatitude);
  if (!y.ok()) return y.error();
  return AddPoint(*x, *y, name, second, third);
}

std::int64_t OverlayBuilder::pointCount() const { return points_ ? points_->box.count : 0; }

std::uint8_t OverlayBuilder::recordType() const {
  return points_ && points_->extended ? kLmkExtendedPoint : kLmkPoint;
}

Error OverlayBuilder::Write(ByteSink* sink) const {
  if (pointCount() == 0) return {ErrorKind::kNoPoints, 0, "no points to write"};
  try {
    // The build's own threads: builders on other threads share none.
    WorkerPool pool(options_.threads);
    // Finish only sets the type, the box and the record sizes, which follow
    // from the points alone: Write may be called again, after more points.
    RecordTable& table = points_->table;
    table.Finish(recordType(), CategoryBox(points_->box.box), pool);
    return WriteTableOverlay(&table, sink, pool);
  } catch (const std::bad_alloc&) {
    return {ErrorKind::kOutOfMemory, 0, "not enough memory to build the overlay"};
  }
}

LMK_END_NAMESPACE
