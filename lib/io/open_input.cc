#include "lib/io/open_input.h"

LMK_BEGIN_NAMESPACE

FileHandle OpenInput(const std::string& path, PathKind* kind, std::string* why) {
  why->clear();
  FileHandle file = OpenFileForReading(path);
  if (file == kNoFile) {
    *why = LastErrorText();
    // A socket never opens, nor does a directory on Windows: the name tells
    // why, though it cannot let anything in.
    *kind = KindOfPath(path);
    return kNoFile;
  }
  *kind = KindOfOpenFile(file);
  if (*kind == PathKind::kMissing) *why = LastErrorText();
  if (!IsReadableInput(*kind)) {
    CloseFile(file);
    return kNoFile;
  }
  if (*kind == PathKind::kPipe && !AwaitPipeWriter(file)) {
    *why = LastErrorText();
    *kind = PathKind::kMissing;
    CloseFile(file);
    return kNoFile;
  }
  return file;
}

LMK_END_NAMESPACE
