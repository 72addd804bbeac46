// The fixed 22 x 22 icon written beside every overlay.
#ifndef LMK_BUILDER_ICON_FILE_H_
#define LMK_BUILDER_ICON_FILE_H_

#include <cstddef>
#include <string>

#include "lmk/icon.h"

namespace lmk {

enum class IconResult { kWritten, kKept, kNotCreated, kWriteFailed };

// Writes the icon to `path` unless a file of that name exists, with the
// messages of the build. The icon is written whole at `workPath` first, made
// durable and then moved to `path`, so that `path` never holds part of an
// icon, not even after a power cut.
IconResult WriteIconFile(const std::string& path, const std::string& workPath,
                         const unsigned char* bytes = kIconBytes);

// Makes the icon from the BMP file `bmp` (--icon) into `icon`, with the
// build's lines: the note when its colours are reduced, or the error that
// ends the run (false) when the file is none an icon can be made from.
bool ReadIconOption(const std::string& bmp, BmpIcon* icon);

}  // namespace lmk

#endif  // LMK_BUILDER_ICON_FILE_H_
