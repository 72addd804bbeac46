/*
 * Collects written bytes in memory, in a file opened directly, or in a staged file that takes the
 * target's place at Commit. The two file sinks hold their writer from a successful Open until
 * Close or Commit, which drops it whatever the outcome. Without one, writing or finishing returns
 * kWrite, so a sink must be opened again before further use.
 */
#include "lmk/byte_sink.h"

#include <new>
#include <stdexcept>

#include "lib/io/file_writer.h"
#include "lib/platform/platform.h"
#include "lib/io/staged_file.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

Error MemorySink::Write(const void* data, std::size_t n) {
  try {
    bytes_.append(static_cast<const char*>(data), n);
  } catch (const std::bad_alloc&) {
    // A failed append leaves the string as it was, so the offset is the count of bytes still held.
    return {ErrorKind::kOutOfMemory, static_cast<std::int64_t>(bytes_.size()), "no memory for the bytes"};
  } catch (const std::length_error&) {
    return {ErrorKind::kOutOfMemory, static_cast<std::int64_t>(bytes_.size()), "no memory for the bytes"};
  }
  return {};
}

FileSink::FileSink() = default;
FileSink::~FileSink() = default;

Error FileSink::Open(const std::string& path) {
  file_ = std::make_unique<FileWriter>();
  if (!file_->Open(path)) {
    // Taken before the reset, because destroying the writer may itself change the system's last
    // error.
    std::string why = LastErrorText();
    file_.reset();
    return {ErrorKind::kOpen, 0, "cannot create " + path + ": " + why};
  }
  return {};
}

Error FileSink::Write(const void* data, std::size_t n) {
  if (!file_) return {ErrorKind::kWrite, 0, "no file is open"};
  return file_->Write(data, n);
}

Error FileSink::Close() {
  if (!file_) return {ErrorKind::kWrite, 0, "no file is open"};
  // The count and the failure text must be read before the reset destroys the writer, and the text
  // after Close, which can itself fail.
  std::int64_t written = static_cast<std::int64_t>(file_->bytesWritten());
  bool ok = file_->Close();
  std::string failure = file_->Failure();
  file_.reset();
  if (!ok) return {ErrorKind::kWrite, written, failure};
  return {};
}

ReplacingFileSink::ReplacingFileSink() = default;
ReplacingFileSink::~ReplacingFileSink() = default;

Error ReplacingFileSink::Open(const std::string& path) {
  path_ = path;
  file_ = std::make_unique<StagedFile>();
  if (!file_->Begin(path, ".lmk-")) {
    file_.reset();
    return {ErrorKind::kOpen, 0, "cannot create a new file beside " + path};
  }
  return {};
}

Error ReplacingFileSink::Write(const void* data, std::size_t n) {
  if (!file_) return {ErrorKind::kWrite, 0, "no file is open"};
  if (file_->writer().Put(data, n)) return {};
  return {ErrorKind::kWrite, static_cast<std::int64_t>(file_->writer().bytesWritten()), file_->writer().Failure()};
}

Error ReplacingFileSink::Commit() {
  if (!file_) return {ErrorKind::kWrite, 0, "no file is open"};
  std::int64_t written = static_cast<std::int64_t>(file_->writer().bytesWritten());
  InstallResult result = file_->Install(InstallMode::kReplace);
  file_.reset();
  switch (result) {
    case InstallResult::kInstalled:
      return {};
    // An error although the new file already stands at the path: kWrite from Commit does not prove
    // that the old content is still there.
    case InstallResult::kNotDurable:
      return {ErrorKind::kWrite, written,
              path_ + " is in place, but its directory could not be synced: it may not survive a power cut"};
    default:
      return {ErrorKind::kWrite, written, "cannot write " + path_};
  }
}

LMK_END_NAMESPACE
