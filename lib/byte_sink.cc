/*
 * Takes bytes piece by piece into a string in memory or into a file, and reports failure through
 * return values, with out-of-memory on an append turned into false. A file's writer lives from a
 * successful Open to Close; outside that span Write and Close fail.
 */
#include "lmk/byte_sink.h"

#include <new>
#include <stdexcept>

#include "lib/file_writer.h"

namespace lmk {

bool MemorySink::Write(const void* data, std::size_t n) {
  try {
    bytes_.append(static_cast<const char*>(data), n);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

FileSink::FileSink() = default;
FileSink::~FileSink() = default;

Error FileSink::Open(const std::string& path) {
  file_ = std::make_unique<FileWriter>();
  if (!file_->Open(path)) {
    file_.reset();
    return {ErrorKind::kOpen, 0, "cannot create " + path};
  }
  return {};
}

bool FileSink::Write(const void* data, std::size_t n) {
  if (!file_) return false;
  file_->Write(data, n);
  return !file_->failed();
}

Error FileSink::Close() {
  if (!file_) return {ErrorKind::kWrite, 0, "no file is open"};
  // Count and path are copied first, since the error needs them after reset has destroyed the
  // writer.
  std::int64_t written = static_cast<std::int64_t>(file_->bytesWritten());
  std::string path = file_->path();
  bool ok = file_->Close();
  file_.reset();
  if (!ok) return {ErrorKind::kWrite, written, "cannot write " + path};
  return {};
}

}  // namespace lmk
