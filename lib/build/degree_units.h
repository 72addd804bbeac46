// The rounding of degrees to units of 1e-5 degree that POI text gets: times
// 100000, halves away from zero, then cut towards zero. A coordinate is kept
// only when its units lie strictly inside the world (+/-18000000 for a
// longitude, +/-9000000 for a latitude): the text of a point on the edge,
// 180.00000 say, is out of range for the parser and could not be built
// again. DegreesToUnits (lmk/overlay_builder.h) and LmkBuild's text importer
// both go by this one rule.
#ifndef LMK_LIB_BUILD_DEGREE_UNITS_H_
#define LMK_LIB_BUILD_DEGREE_UNITS_H_

#include <cmath>
#include <cstdint>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// The bounds, exclusive, of stored coordinates.
constexpr std::int32_t kLongitudeEdge = 18000000;
constexpr std::int32_t kLatitudeEdge = 9000000;
constexpr double kLongitudeUnitsLimit = kLongitudeEdge;
constexpr double kLatitudeUnitsLimit = kLatitudeEdge;

// Whether a point in units lies strictly inside the world, as every stored
// point must for its dump to be built again.
constexpr bool InsideWorld(std::int64_t x, std::int64_t y) {
  return x > -kLongitudeEdge && x < kLongitudeEdge && y > -kLatitudeEdge && y < kLatitudeEdge;
}

// The units before the cut: degrees times 100000, half a unit further from
// zero. Cut towards zero they are the rounded units.
inline double ShiftedUnits(double degrees) {
  double units = degrees * 100000;
  return units + (degrees < 0 ? -0.5 : 0.5);
}

// Sets `units` to the rounded units of `degrees` and returns true when they
// lie strictly inside +/-limit; false otherwise (NaN included), `units` then
// untouched. Cut towards zero, the units reach the limit exactly when the
// shifted value does, so the test comes before the cut, which is defined
// only for values an int32 holds.
inline bool UnitsInside(double degrees, double limit, std::int32_t* units) {
  double shifted = ShiftedUnits(degrees);
  if (!(std::fabs(shifted) < limit)) return false;
  *units = static_cast<std::int32_t>(shifted);
  return true;
}

LMK_END_NAMESPACE

#endif  // LMK_LIB_BUILD_DEGREE_UNITS_H_
