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

namespace lmk {

constexpr std::size_t kIconSize = 382;
extern const unsigned char kIconBytes[kIconSize];

Error WriteIcon(ByteSink* sink);

}  // namespace lmk

#endif  // LMK_ICON_H_
