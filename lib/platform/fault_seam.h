// The fault seam: every file and directory call of the platform layer passes
// it first, so that a test can make any one of them fail and see what the
// programs then do.
//
//   LMK_FAULT=kind:N        the Nth call of that kind fails (counted from 1)
//   LMK_FAULT=kind:N+       the Nth call and every later one fail
//   LMK_FAULT_TRACE=path    one line per call is appended to that file
//
// Several faults are separated by commas. Kinds: open, read, write, seek,
// close, fsync, rename (rename and link), mkdir, unlink (unlink and rmdir),
// list (directory listing), stat (stat, lstat, fstat, chmod). Without these
// variables the seam only counts.
//
// The seam is there only in builds made with LMK_FAULT_SEAM (the test
// builds). Elsewhere, the installed library and the packaged programs
// included, no file call ever fails here: the test below is a constant the
// compiler drops, and nothing reads the variables.
#ifndef LMK_LIB_PLATFORM_FAULT_SEAM_H_
#define LMK_LIB_PLATFORM_FAULT_SEAM_H_

#include <cstdint>
#include <string_view>

namespace lmk {

enum class FileCall { kOpen, kRead, kWrite, kSeek, kClose, kSync, kRename, kMkdir, kRemove, kList, kStat };
constexpr int kFileCallKinds = 11;

#ifdef LMK_FAULT_SEAM

// The kind's name as LMK_FAULT spells it.
const char* FileCallName(FileCall call);

// Called before each file call with what it works on (a path, or the
// handle as "#n"). True when the call is to fail; the caller then fails it
// the way the system reports an I/O error.
bool FileCallFails(FileCall call, std::string_view what);
bool FileCallFails(FileCall call, std::intptr_t handle);

#else

inline bool FileCallFails(FileCall, std::string_view) { return false; }
inline bool FileCallFails(FileCall, std::intptr_t) { return false; }

#endif

}  // namespace lmk

#endif  // LMK_LIB_PLATFORM_FAULT_SEAM_H_
