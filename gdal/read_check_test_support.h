// Reads bytes through the driver as a GIS program would (open, count, extent,
// every feature, features by FID, a spatial filter) and checks the answers
// against one another and against LmkText's reading of the same bytes
// (OpenOverlay): the same points, a feature by FID at exactly their FIDs, one
// warning when that reading ends at a fault, and an open that fails only
// when the first record's head is broken. Shared by the fuzz loop of the tests and the libFuzzer
// target, which feed it damaged overlays.
#ifndef LMK_GDAL_READ_CHECK_TEST_SUPPORT_H_
#define LMK_GDAL_READ_CHECK_TEST_SUPPORT_H_

#include <cstdint>
#include <string>

#include "lmk/bounding_box.h"

namespace lmk::ogr::test {

// Empty when every answer fits; else what did not. The driver must already be
// registered. `filter` is a closed box in units of 1e-5 degree (west, south,
// east and north all inside).
std::string CheckReading(const std::string& bytes, bool lmq, const BoundingBox& filter);

}  // namespace lmk::ogr::test

#endif  // LMK_GDAL_READ_CHECK_TEST_SUPPORT_H_
