// An overlay file of the in-memory file system, read whole: the page hands
// over files it already holds, so nothing is gained by reading in steps.
#ifndef LMK_WEB_MODULE_OVERLAY_FILE_H_
#define LMK_WEB_MODULE_OVERLAY_FILE_H_

#include <optional>
#include <string>

#include "lmk/code_page.h"
#include "lmk/overlay_kind.h"

namespace lmk::web {

struct OverlayFile {
  std::string bytes;
  OverlayKind kind = OverlayKind::kLmk;  // by LmkText's rule for the name
};

// The file at `path`, or an empty result with `*error` set.
std::optional<OverlayFile> ReadOverlayFile(const std::string& path, std::string* error);

// How a point's strings are read: by the readers' rule (UTF-8 when valid
// UTF-8 above ASCII, else CP1252), as UTF-8, or as a code page.
struct StringDecoding {
  bool utf8 = false;
  std::optional<CodePage> page;

  std::string Decode(std::string_view stored) const;
};

// The decoding `name` names: "" or "AUTO" the readers' rule, "UTF-8" or a
// code page by any of its names. False for any other name.
bool ParseStringDecoding(const char* name, StringDecoding* decoding);

// The file at `path` with the decoding `encoding` names into `*decoding`, or
// an empty result with `*error` set for an unknown name or a file that
// cannot be read.
std::optional<OverlayFile> ReadOverlayFileDecoded(const std::string& path, const char* encoding,
                                                  StringDecoding* decoding, std::string* error);

}  // namespace lmk::web

#endif  // LMK_WEB_MODULE_OVERLAY_FILE_H_
