// The number of points the flat reading of an LMK overlay gives (lmk/overlay.h),
// found by a pass over the record heads alone: the source is read in large
// blocks, and a record's size field gives its end, so no body is decoded and
// no string searched for its zero byte.
#ifndef LMK_LIB_READ_FLAT_POINT_COUNT_H_
#define LMK_LIB_READ_FLAT_POINT_COUNT_H_

#include <cstdint>
#include <optional>

#include "lmk/byte_source.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// The count when the flat reading of `source` ends at the end of its data;
// nothing when it would end at a fault, when the source fails, or when its
// length is unknown: the flat reading itself then tells what happened.
std::optional<std::int64_t> CountFlatPoints(ByteSource* source);

LMK_END_NAMESPACE

#endif  // LMK_LIB_READ_FLAT_POINT_COUNT_H_
