#include "gdal/staged_file.h"

#include <atomic>
#include <string_view>

#include "cpl_conv.h"
#include "cpl_vsi.h"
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
  Error Write(const void* data, std::size_t n) override {
    if (n > 0) ok_ = ok_ && VSIFWriteL(data, 1, n, file_) == n;
    if (ok_) return {};
    return {ErrorKind::kWrite, 0, "cannot write the virtual file"};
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
std::string VirtualTemporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return target + "." + std::to_string(ProcessId()) + "-" + std::to_string(counter++) + ".tmp";
}

}  // namespace

StagedFile::~StagedFile() { AbandonVirtual(); }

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
  if (!virtualFile_) {
    // Unnamed where the system allows it: nothing is left behind when the
    // process that loaded the driver is killed mid-write.
    if (local_.Begin(target, ".ogr_LMK-", lmk::StagedFile::Staging::kUnnamed)) return true;
    *problem = "could not create a temporary file beside " + target;
    return false;
  }
  for (int attempt = 0; attempt < 100 && !virtualSink_; ++attempt) {
    std::string name = VirtualTemporaryName(target);
    if (NameTaken(name)) continue;
    VSILFILE* file = VSIFOpenL(name.c_str(), "wb");
    if (!file) {
      *problem = "could not create file " + name;
      return false;
    }
    virtualSink_ = std::make_unique<VsiSink>(file);
    temporary_ = name;
  }
  if (!virtualSink_) *problem = "could not find a free temporary name beside " + target;
  return virtualSink_ != nullptr;
}

StagedFile::Result StagedFile::Install(bool replace, std::string* problem) {
  if (!virtualFile_) {
    // Made durable, then moved into place in one step, then the directory
    // made durable, as LmkBuild finishes its overlay and icon.
    switch (local_.Install(replace ? InstallMode::kReplace : InstallMode::kNoReplace)) {
      case InstallResult::kInstalled:
        return Result::kInstalled;
      case InstallResult::kNameTaken:
        return Result::kNameTaken;
      case InstallResult::kNotDurable:
        *problem = "its directory could not be synced: it may not survive a power cut";
        return Result::kNotDurable;
      case InstallResult::kWriteFailed:
      case InstallResult::kMoveFailed:
        break;
    }
    *problem = "could not write file " + target_;
    return Result::kFailed;
  }
  if (!static_cast<VsiSink*>(virtualSink_.get())->Close()) {
    *problem = "could not write file " + temporary_;
    AbandonVirtual();
    return Result::kFailed;
  }
  // GDAL's virtual files have no durable or exclusive move; the name is
  // checked, then taken.
  if (!replace && NameTaken(target_)) {
    AbandonVirtual();
    return Result::kNameTaken;
  }
  if (VSIRename(temporary_.c_str(), target_.c_str()) != 0) {
    *problem = "could not write file " + target_;
    AbandonVirtual();
    return Result::kFailed;
  }
  temporary_.clear();
  virtualSink_.reset();
  return Result::kInstalled;
}

void StagedFile::AbandonVirtual() {
  virtualSink_.reset();
  if (temporary_.empty()) return;
  VSIUnlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace lmk::ogr
