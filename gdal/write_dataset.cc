/*
 * Gathers the points of one layer and turns them into an overlay when the dataset closes. Create
 * checks the name and the directory; CreatePointLayer reads the options and gives each layer a
 * callback to TakePoints, which lets one layer bring points. The destructor runs Finish, which
 * reports the counts, writes to a staged file and installs it under the final name, with the icon
 * last. A refused layer sets failed_, and Finish then writes no overlay, whatever the other layers
 * gave.
 */
#include "gdal/write_dataset.h"

#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "cpl_conv.h"
#include "cpl_error.h"
#include "cpl_string.h"
#include "gdal/overlay_identify.h"
#include "gdal/staged_file.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/icon.h"

namespace lmk::ogr {

namespace {

// An option that is absent gives nullopt, one given as "" an empty string. The choice of fields
// needs the difference: absent means the default field, empty means no field.
std::optional<std::string> Option(CSLConstList options, const char* key) {
  const char* value = CSLFetchNameValue(options, key);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The icon's name: the overlay's with its last extension replaced by ".bmp".
std::string IconPath(const std::string& overlay) {
  // "pois.lmk" gives "pois.bmp". The copy into a string matters, since GDAL returns a buffer that
  // later calls reuse.
  return CPLResetExtension(overlay.c_str(), "bmp");
}

// The bytes of the user's icon file, read through VSI so that /vsimem/ and
// the other virtual file systems serve; `problem` says why not.
std::optional<std::string> ReadIconFile(const std::string& path, std::string* problem) {
  // Far above any 22 x 22 BMP: a larger file is refused unread.
  constexpr vsi_l_offset kMostBytes = 1 << 20;
  VSIStatBufL stat;
  if (VSIStatL(path.c_str(), &stat) != 0) {
    *problem = "does not exist";
    return std::nullopt;
  }
  if (VSI_ISDIR(stat.st_mode)) {
    *problem = "is a directory";
    return std::nullopt;
  }
  if (static_cast<vsi_l_offset>(stat.st_size) > kMostBytes) {
    *problem = "is larger than 1 MiB, far more than a 22 x 22 BMP";
    return std::nullopt;
  }
  VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
  if (file == nullptr) {
    *problem = "could not be opened";
    return std::nullopt;
  }
  std::string bytes;
  char buffer[4096];
  bool failed = false;
  for (;;) {
    std::size_t got = VSIFReadL(buffer, 1, sizeof buffer, file);
    bytes.append(buffer, got);
    // The size is checked again while reading, as a file may give more than its stat said. Exactly
    // 1 MiB fills 256 buffers and passes; a byte more ends the loop at the 257th.
    if (bytes.size() > kMostBytes) break;
    if (got < sizeof buffer) {
      failed = VSIFEofL(file) == 0;  // short of the end: a read error
      break;
    }
  }
  VSIFCloseL(file);
  if (failed) {
    *problem = "could not be read";
    return std::nullopt;
  }
  if (bytes.size() > kMostBytes) {
    *problem = "is larger than 1 MiB, far more than a 22 x 22 BMP";
    return std::nullopt;
  }
  return bytes;
}

// ICON: YES (the fixed icon) and NO (none) in the words GDAL takes for a
// boolean, anything else the name of a BMP file to make the icon from.
bool SetIcon(const char* value, WriteOptions* settings) {
  // Nothing is set here: the defaults of WriteOptions stand, with no iconBytes, so WriteIcon makes
  // the fixed icon.
  if (value == nullptr || value[0] == '\0' || EQUAL(value, "YES") || EQUAL(value, "TRUE") || EQUAL(value, "ON") ||
      EQUAL(value, "1")) {
    return true;
  }
  if (EQUAL(value, "NO") || EQUAL(value, "FALSE") || EQUAL(value, "OFF") || EQUAL(value, "0")) {
    settings->icon = false;
    return true;
  }
  std::string problem;
  std::optional<std::string> bytes = ReadIconFile(value, &problem);
  // A file that cannot be read and one that is no usable BMP both leave their reason in `problem`
  // and end in the one failure message below.
  if (bytes) {
    Result<BmpIcon> icon = IconFromBmp(*bytes);
    if (icon.ok()) {
      if (icon->reduced()) {
        // Losing colours is only a warning; the layer is still made.
        CPLError(CE_Warning, CPLE_AppDefined, "icon %s has %d colours, reduced to 16", value, icon->colours);
      }
      settings->iconBytes = icon->bytes;
      return true;
    }
    problem = icon.error().reason;
  }
  CPLError(CE_Failure, CPLE_OpenFailed, "icon %s: %s", value, problem.c_str());
  return false;
}

}  // namespace

int BuildThreadsOf(const char* setting) {
  if (setting == nullptr || EQUAL(setting, "ALL_CPUS")) return 0;
  char* end = nullptr;
  // strtol must use the whole text: "4x" stops at the x and gives 0, as does "", where nothing is
  // read. "1000" is cut to kMostThreads, and so is a number too large for a long, which strtol
  // returns as the largest one.
  long n = std::strtol(setting, &end, 10);
  if (end == setting || *end != '\0' || n < 1) return 0;
  return n > kMostThreads ? kMostThreads : static_cast<int>(n);
}

GDALDataset* WriteDataset::Create(const char* path, int, int, int bands, GDALDataType,
                                  CreateOptions) {
  if (bands != 0) {
    CPLError(CE_Failure, CPLE_NotSupported, "LMK overlays hold vector points, not raster bands");
    return nullptr;
  }
  if (KindFromName(path) == OverlayKind::kLmq) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "%s: LMQ is a legacy format that can be read but not written; write an LMK overlay "
             "(a name ending in .lmk) instead",
             path);
    return nullptr;
  }
  // A missing directory is told now, not after the conversion. (GDAL's
  // memory files have no directories of their own.)
  std::string directory = CPLGetDirname(path);
  // A bare name such as "pois.lmk" has the directory ".", so it passes this check too.
  VSIStatBufL stat;
  if (!STARTS_WITH(path, "/vsimem/") &&
      (VSIStatL(directory.c_str(), &stat) != 0 || !VSI_ISDIR(stat.st_mode))) {
    CPLError(CE_Failure, CPLE_OpenFailed, "%s: the directory %s does not exist", path,
             directory.c_str());
    return nullptr;
  }
  if (KindFromName(path) != OverlayKind::kLmk) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "%s: the name does not end in .lmk; GDAL finds the overlay by its content, other programs may not", path);
  }
  // No file is opened or created yet: a dataset closed without a layer leaves no trace.
  auto* dataset = new WriteDataset(path);
  dataset->SetDescription(path);
  // The base class starts as read-only, which is what callers would be told.
  dataset->eAccess = GA_Update;
  return dataset;
}

// The members are still alive in the destructor's body, so Finish can use the layers. An exception
// that left a destructor would end the program, hence the catch around a build that may need much
// memory.
WriteDataset::~WriteDataset() {
  try {
    Finish();
  } catch (const std::bad_alloc&) {
    CPLError(CE_Failure, CPLE_OutOfMemory, "%s: not enough memory to build the overlay; no overlay written",
             path_.c_str());
  }
}

int WriteDataset::TestCapability(const char* capability) LMK_GDAL_CONST_3_12 {
  return EQUAL(capability, ODsCCreateLayer);
}

#if LMK_GDAL_AT_LEAST(3, 9)
// GDAL passes a null geomField for a layer without geometry, which becomes wkbNone without a CRS.
OGRLayer* WriteDataset::ICreateLayer(const char* name, const OGRGeomFieldDefn* geomField,
                                     CSLConstList options) {
  return CreatePointLayer(name, geomField ? geomField->GetSpatialRef() : nullptr,
                          geomField ? geomField->GetType() : wkbNone, options);
}
#elif LMK_GDAL_AT_LEAST(3, 8)
OGRLayer* WriteDataset::ICreateLayer(const char* name, const OGRSpatialReference* srs,
                                     OGRwkbGeometryType type, char** options) {
  return CreatePointLayer(name, srs, type, options);
}
#else
OGRLayer* WriteDataset::ICreateLayer(const char* name, OGRSpatialReference* srs,
                                     OGRwkbGeometryType type, char** options) {
  return CreatePointLayer(name, srs, type, options);
}
#endif

// Each way out with nullptr sets failed_ first. A program may go on with its other layers after
// the refusal, and the close must not then write an overlay that lacks this one.
OGRLayer* WriteDataset::CreatePointLayer(const char* name, const OGRSpatialReference* srs,
                                         OGRwkbGeometryType type, CSLConstList options) {
  WriteOptions settings;
  settings.fields.name = Option(options, "NAME_FIELD");
  settings.fields.second = Option(options, "SECOND_FIELD");
  settings.fields.third = Option(options, "THIRD_FIELD");
  if (!SetIcon(CSLFetchNameValue(options, "ICON"), &settings)) {
    failed_ = true;
    return nullptr;
  }
  // Read once, as the layer is made: a later change of the setting does not reach this layer's
  // build.
  settings.threads = BuildThreadsOf(CPLGetConfigOption("GDAL_NUM_THREADS", nullptr));
  std::string encoding = CSLFetchNameValueDef(options, "ENCODING", "UTF-8");
  std::string problem;
  if (EQUAL(encoding.c_str(), "AUTO")) {
    problem = "ENCODING=AUTO is for reading; write UTF-8 or name a character set such as CP1252";
  }
  // The recoder is not asked when AUTO was refused above, so `problem` keeps that message.
  if (!problem.empty() || !settings.recoder.Set(encoding, &problem)) {
    CPLError(CE_Failure, CPLE_IllegalArg, "%s", problem.c_str());
    failed_ = true;
    return nullptr;
  }
  // The callback holds `this`, which is sound because the dataset owns the layer.
  auto layer = std::make_unique<WriteLayer>(this, name, srs, type, std::move(settings),
                                            [this](const WriteLayer& l) { return TakePoints(l); });
  if (!layer->Start()) {
    failed_ = true;
    return nullptr;
  }
  // The vector holds pointers, so its growth does not move a layer: the pointer returned here and
  // pointsLayer_ stay valid.
  layers_.push_back(std::move(layer));
  return layers_.back().get();
}

bool WriteDataset::TakePoints(const WriteLayer& layer) {
  // The first layer to ask becomes the one whose points count, and its later calls pass the next
  // line.
  if (pointsLayer_ == nullptr) pointsLayer_ = &layer;
  if (pointsLayer_ == &layer) return true;
  // Whatever was taken so far stays unwritten: the run as a whole failed.
  failed_ = true;
  const char* taken = pointsLayer_->GetDescription();
  CPLError(CE_Failure, CPLE_NotSupported,
           "%s: an overlay holds the points of one layer, and layer \"%s\" has points as well as layer "
           "\"%s\". Name the one source layer to convert after the source: ogr2ogr %s SOURCE %s (or %s)",
           path_.c_str(), layer.GetDescription(), taken, path_.c_str(), taken, layer.GetDescription());
  return false;
}

void WriteDataset::Finish() {
  if (layers_.empty()) return;
  // The counts come before the checks, so that skipped features are told for a failed run as well.
  ReportCounts(path_, layers_);
  bool layerFailed = false;
  for (const auto& layer : layers_) layerFailed = layerFailed || layer->failed();
  if (failed_ || layerFailed) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no overlay written after the error above", path_.c_str());
    return;
  }
  // pointsLayer_ is null when no layer asked to bring points; the count is 0 when the layer that
  // asked got none into its builder.
  if (pointsLayer_ == nullptr || pointsLayer_->builder().pointCount() == 0) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: no point to write: no overlay written", path_.c_str());
    return;
  }
  const OverlayBuilder& builder = pointsLayer_->builder();
  StagedFile overlay;
  std::string problem;
  if (!overlay.Begin(path_, &problem)) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: %s; no overlay written", path_.c_str(), problem.c_str());
    return;
  }
  if (Error e = builder.Write(overlay.sink())) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: %s; no overlay written", path_.c_str(), e.reason.c_str());
    return;
  }
  // `true` lets the new overlay take the place of an old one; the icon is installed with `false`.
  switch (overlay.Install(true, &problem)) {
    case StagedFile::Result::kInstalled:
      break;
    case StagedFile::Result::kNotDurable:
      // The overlay is whole under its name and the old one gone: the icon
      // still belongs beside it. A failure all the same, as for LmkBuild,
      // since the caller cannot count on the file after a power cut.
      CPLError(CE_Failure, CPLE_FileIO, "%s: the overlay is written and in place, but %s", path_.c_str(),
               problem.c_str());
      break;
    case StagedFile::Result::kNameTaken:
    case StagedFile::Result::kFailed:
      CPLError(CE_Failure, CPLE_FileIO, "%s: %s; no overlay written", path_.c_str(), problem.c_str());
      return;
  }
  if (pointsLayer_->icon()) WriteIcon();
}

void WriteDataset::WriteIcon() {
  // An icon of that name is never overwritten; one that cannot be written
  // leaves the overlay whole (the icon is optional).
  std::string path = IconPath(path_);
  if (StagedFile::NameTaken(path)) return;
  StagedFile icon;
  std::string problem;
  const auto& own = pointsLayer_->iconBytes();
  // The sink and lmk::WriteIcon return an error that reads as true, hence the negation. Bytes made
  // from the user's BMP go before the fixed icon.
  bool ok = icon.Begin(path, &problem) &&
            !(own ? icon.sink()->Write(own->data(), own->size()) : lmk::WriteIcon(icon.sink()));
  // A file that took the name since the check above gives kNameTaken, which is passed over in
  // silence, as that check does.
  StagedFile::Result installed = ok ? icon.Install(false, &problem) : StagedFile::Result::kFailed;
  if (installed == StagedFile::Result::kNotDurable) {
    CPLError(CE_Warning, CPLE_FileIO, "%s: the icon is written and in place, but %s", path.c_str(),
             problem.c_str());
  } else if (installed == StagedFile::Result::kFailed) {
    CPLError(CE_Warning, CPLE_FileIO, "%s: could not create the icon: %s", path.c_str(), problem.c_str());
  }
}

}  // namespace lmk::ogr
