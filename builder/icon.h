// The fixed 22 x 22 icon written beside every overlay.
#ifndef LMK_BUILDER_ICON_H_
#define LMK_BUILDER_ICON_H_

#include <cstddef>
#include <string>

namespace lmk {

constexpr std::size_t kIconSize = 382;
extern const unsigned char kIconBytes[kIconSize];

enum class IconResult { kWritten, kKept, kNotCreated, kWriteFailed };

// Writes the icon to `path` unless a file of that name exists, with the
// messages of the build. A file it created and could not finish is removed.
IconResult WriteIconFile(const std::string& path);

}  // namespace lmk

#endif  // LMK_BUILDER_ICON_H_
