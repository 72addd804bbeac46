// Draws an overlay: a frame around what the summary found, a second walk
// that gathers the boxes and points, and the SVG document.
#ifndef LMK_INFO_OVERLAY_PICTURE_H_
#define LMK_INFO_OVERLAY_PICTURE_H_

#include <string>

#include "info/overlay_summary.h"
#include "lmk/byte_source.h"

namespace lmk {

// Empty, with the fault in `error`, when the second walk meets a fault the
// summary's did not (the file changed, or a read failed).
std::string DrawOverlay(ByteSource* source, const OverlaySummary& summary, const std::string& fileName,
                        Error* error);

}  // namespace lmk

#endif  // LMK_INFO_OVERLAY_PICTURE_H_
