// A file that takes its name only when it is complete: written beside the
// target, then moved onto the target in one step, so that the name holds the
// old file whole or the new one whole and a failed write leaves the old file
// as it was. Local files go through the library's staged file (made durable
// before they take the name; unnamed until then where the system allows,
// so that a killed process leaves nothing behind, else under a locked
// hidden name that a later write in the directory removes); GDAL's virtual
// files (/vsimem/ and the like) through GDAL's own calls, under a temporary
// name.
#ifndef LMK_GDAL_STAGED_FILE_H_
#define LMK_GDAL_STAGED_FILE_H_

#include <memory>
#include <string>

#include "lib/io/staged_file.h"
#include "lmk/byte_sink.h"

namespace lmk::ogr {

class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();  // removes the temporary file unless it was installed
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the temporary file for `target`. False, with `problem` set, when
  // it cannot be created.
  bool Begin(const std::string& target, std::string* problem);
  ByteSink* sink() { return virtualFile_ ? virtualSink_.get() : local_.sink(); }

  // kNotDurable: the file is whole under its name, but the directory could
  // not be synced, so the name may not survive a power cut.
  enum class Result { kInstalled, kNotDurable, kNameTaken, kFailed };
  // Finishes the temporary file and gives it the target's name: over an
  // existing file when `replace` is set, else only when the name is free
  // (kNameTaken then, and nothing changes). `problem` is set for kNotDurable
  // and kFailed.
  Result Install(bool replace, std::string* problem);

  // True when a file, a directory or a link has the name.
  static bool NameTaken(const std::string& path);

 private:
  void AbandonVirtual();

  std::string target_;
  bool virtualFile_ = false;
  lmk::StagedFile local_;
  // GDAL's virtual files.
  std::string temporary_;
  std::unique_ptr<ByteSink> virtualSink_;
};

}  // namespace lmk::ogr

#endif  // LMK_GDAL_STAGED_FILE_H_
