#include "gdal/staged_file.h"

#include <atomic>
#include <string_view>

#include "cpl_conv.h"
#include "cpl_vsi.h"
#include "lib/file_writer.h"
#include "lib/platform/platform.h"

namespace lmk::ogr {

namespace {

// Bytes to one of GDAL's virtual files.
class VsiSink final : public ByteSink {
 public:
  explicit VsiSink(VSILFILE* file) : file_(file) {}
  ~VsiSink() override {
    if (file_) (void)VSIFCloseL(file_);
  }
  bool Write(const void* data, std::size_t n) override {
    if (n == 0) return ok_;
    ok_ = ok_ && VSIFWriteL(data, 1, n, file_) == n;
    return ok_;
  }
  bool Close() {
    bool closed = VSIFCloseL(file_) == 0;
    file_ = nullptr;
    return ok_ && closed;
  }

 private:
  VSILFILE* file_;
  bool ok_ = true;
};

bool IsVirtualPath(const std::string& path) { return std::string_view(path).starts_with("/vsi"); }

// A name beside `target` that no run of this process or of another has used.
std::string TemporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return target + "." + std::to_string(ProcessId()) + "-" + std::to_string(counter++) + ".tmp";
}

}  // namespace

StagedFile::~StagedFile() { Abandon(); }

bool StagedFile::NameTaken(const std::string& path) {
  if (IsVirtualPath(path)) {
    VSIStatBufL stat;
    return VSIStatExL(path.c_str(), &stat, VSI_STAT_EXISTS_FLAG) == 0;
  }
  return lmk::NameTaken(path);
}

bool StagedFile::Begin(const std::string& target, std::string* problem) {
  target_ = target;
  virtualFile_ = IsVirtualPath(target);
  for (int attempt = 0; attempt < 100 && !sink_; ++attempt) {
    std::string name = TemporaryName(target);
    if (NameTaken(name)) continue;
    if (virtualFile_) {
      if (VSILFILE* file = VSIFOpenL(name.c_str(), "wb")) sink_ = std::make_unique<VsiSink>(file);
    } else {
      // Created exclusively: a file that took the name meanwhile stays.
      auto file = std::make_unique<FileWriter>();
      if (file->Open(name, CreateMode::kExclusive)) {
        sink_ = std::move(file);
      } else if (NameTaken(name)) {
        continue;
      }
    }
    if (!sink_) {
      *problem = "could not create file " + name;
      return false;
    }
    temporary_ = name;
  }
  if (!sink_) *problem = "could not find a free temporary name beside " + target;
  return sink_ != nullptr;
}

StagedFile::Result StagedFile::Install(bool replace, std::string* problem) {
  bool closed = virtualFile_ ? static_cast<VsiSink*>(sink_.get())->Close()
                             : static_cast<FileWriter*>(sink_.get())->Close();
  if (!closed) {
    *problem = "could not write file " + temporary_;
    Abandon();
    return Result::kFailed;
  }
  if (virtualFile_) {
    // GDAL's virtual files have no durable or exclusive move; the name is
    // checked, then taken.
    if (!replace && NameTaken(target_)) {
      Abandon();
      return Result::kNameTaken;
    }
    if (VSIRename(temporary_.c_str(), target_.c_str()) != 0) {
      *problem = "could not write file " + target_;
      Abandon();
      return Result::kFailed;
    }
  } else {
    // Made durable, then moved into place in one step, then the directory
    // made durable, as LmkBuild finishes its overlay and icon.
    switch (InstallFile(temporary_, target_, replace ? InstallMode::kReplace : InstallMode::kNoReplace)) {
      case InstallResult::kInstalled:
        break;
      case InstallResult::kNameTaken:
        Abandon();
        return Result::kNameTaken;
      case InstallResult::kNotDurable:
        *problem = "file " + target_ + " is written, but its name may not survive a power cut";
        temporary_.clear();
        return Result::kFailed;
      case InstallResult::kWriteFailed:
      case InstallResult::kMoveFailed:
        *problem = "could not write file " + target_;
        Abandon();
        return Result::kFailed;
    }
  }
  temporary_.clear();
  sink_.reset();
  return Result::kInstalled;
}

void StagedFile::Abandon() {
  sink_.reset();
  if (temporary_.empty()) return;
  if (virtualFile_) {
    VSIUnlink(temporary_.c_str());
  } else {
    RemoveFile(temporary_);
  }
  temporary_.clear();
}

}  // namespace lmk::ogr
