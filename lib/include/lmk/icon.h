// The fixed 22 x 22 icon (a 382-byte BMP) that LmkBuild writes beside every
// overlay, under the overlay's base name with ".bmp".
//
//   lmk::FileSink sink;  sink.Open("pois.bmp");
//   lmk::WriteIcon(&sink);  sink.Close();
#ifndef LMK_ICON_H_
#define LMK_ICON_H_

#include <cstddef>

#include "lmk/byte_sink.h"
#include "lmk/error.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

constexpr std::size_t kIconSize = 382;
LMK_API extern const unsigned char kIconBytes[kIconSize];

LMK_API Error WriteIcon(ByteSink* sink);

LMK_END_NAMESPACE

#endif  // LMK_ICON_H_
