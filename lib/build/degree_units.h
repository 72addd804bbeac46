// The rounding of degrees to units of 1e-5 degree that POI text gets: times
// 100000, halves away from zero, then cut towards zero. DegreesToUnits
// (lmk/overlay_builder.h) adds the range check; LmkBuild's text importer,
// whose parser has checked its own ranges, takes the units directly.
#ifndef LMK_LIB_BUILD_DEGREE_UNITS_H_
#define LMK_LIB_BUILD_DEGREE_UNITS_H_

#include <cstdint>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// The units before the cut: degrees times 100000, half a unit further from
// zero. Cut towards zero they are the rounded units.
inline double ShiftedUnits(double degrees) {
  double units = degrees * 100000;
  return units + (degrees < 0 ? -0.5 : 0.5);
}

// The rounded units of a coordinate strictly inside -180 ... 180, the
// range of POI text; outside it the cut is not defined.
inline std::int32_t TextDegreesToUnits(double degrees) {
  return static_cast<std::int32_t>(ShiftedUnits(degrees));
}

LMK_END_NAMESPACE

#endif  // LMK_LIB_BUILD_DEGREE_UNITS_H_
