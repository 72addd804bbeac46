// Which reader an overlay file takes. The formats carry no signature: the
// caller says which one a file is in, by a rule of its own.
#ifndef LMK_OVERLAY_KIND_H_
#define LMK_OVERLAY_KIND_H_

#include <string_view>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

enum class OverlayKind { kLmk, kLmq };

// LmkText's rule, which LmkInfo follows too: true when `name` holds ".lmq"
// anywhere (extension, file name or a directory of the path) in any letter
// case, an LMQ overlay. Every other name is read as LMK.
LMK_API bool NamesLmqOverlay(std::string_view name);

LMK_END_NAMESPACE

#endif  // LMK_OVERLAY_KIND_H_
