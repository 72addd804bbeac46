#include "info/output_file.h"

#include "lib/platform/platform.h"
#include "lmk/byte_sink.h"

namespace lmk {

Error WriteOutputFile(const std::string& path, std::string_view bytes) {
  std::string temporary = path + ".lmkinfo-" + std::to_string(ProcessId());
  FileSink sink;
  if (Error e = sink.Open(temporary)) return Error{ErrorKind::kOpen, 0, "cannot be created"};
  bool written = sink.Write(bytes.data(), bytes.size());
  Error closed = sink.Close();
  if (!written || closed) {
    RemoveFile(temporary);
    return Error{ErrorKind::kWrite, 0, "cannot be written"};
  }
  if (!ReplaceFile(temporary, path)) {
    RemoveFile(temporary);
    return Error{ErrorKind::kWrite, 0, "cannot be written"};
  }
  return Error();
}

}  // namespace lmk
