// Opening a file that is to be read to its end as an input: a regular file,
// or a pipe read as a stream. A directory, a device or a socket is no input:
// /dev/zero would never end, and a terminal would take the user's keys.
#ifndef LMK_LIB_OPEN_INPUT_H_
#define LMK_LIB_OPEN_INPUT_H_

#include <string>

#include "lib/platform/platform.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Opens `path` and tells in `kind` what it is. The kind is that of the open
// handle, so a link to a device, or a name changed after any test, is caught
// too. A pipe is handed back once a writer has opened it. kNoFile for
// anything else and when nothing opens; `kind` then says what the name
// shows (kMissing when nothing), and the system's words for the failure are
// in `why` when the kind alone does not tell it.
FileHandle OpenInput(const std::string& path, PathKind* kind, std::string* why);

// Whether an input of this kind is read: a regular file or a pipe.
inline bool IsReadableInput(PathKind kind) { return kind == PathKind::kFile || kind == PathKind::kPipe; }

LMK_END_NAMESPACE

#endif  // LMK_LIB_OPEN_INPUT_H_
