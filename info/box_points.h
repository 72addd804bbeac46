// The points of an overlay inside a box, in file order: through the
// library's box query for LMK, which passes over every area outside the
// box, and by a walk of every record for LMQ, which has no tree.
#ifndef LMK_INFO_BOX_POINTS_H_
#define LMK_INFO_BOX_POINTS_H_

#include <cstdint>
#include <functional>
#include <string_view>

#include "info/unit_box.h"
#include "lmk/byte_source.h"
#include "lmk/error.h"
#include "lmk/lmk_reader.h"
#include "lmk/point_line.h"

namespace lmk {

struct BoxPoint {
  std::int64_t x = 0;  // 1e-5 degree
  std::int64_t y = 0;
  std::string_view name, second, third;
  const LmkRecord* record = nullptr;  // an LMK point record; null for LMQ
  CoordinateUnit lmqUnit = CoordinateUnit::kUnit1e5;
  std::int32_t lmqX = 0, lmqY = 0;  // an LMQ point as stored
};

// Appends the canonical POI text line of the point.
void AppendBoxPointLine(const BoxPoint& point, std::string* out);

// Calls `visit` for every point with box.west <= x < box.east and
// box.south <= y < box.north. Returns the fault that ended the walk early.
Error VisitPointsInBox(ByteSource* source, bool lmq, const UnitBox& box,
                       const std::function<void(const BoxPoint&)>& visit);

}  // namespace lmk

#endif  // LMK_INFO_BOX_POINTS_H_
