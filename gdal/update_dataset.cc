#include "gdal/update_dataset.h"

#include <new>
#include <optional>
#include <string>
#include <utility>

#include "cpl_conv.h"
#include "cpl_error.h"
#include "gdal/staged_file.h"
#include "gdal/vsi_source.h"
#include "lmk/overlay.h"
#include "lmk/overlay_builder.h"

namespace lmk::ogr {

namespace {

std::optional<std::string> Option(CSLConstList options, const char* key) {
  const char* value = CSLFetchNameValue(options, key);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

GDALDataset* UpdateDataset::Open(GDALOpenInfo* info, OverlayKind kind) {
  UpdateSettings settings;
  std::string refusal;
  const char* encoding = CSLFetchNameValueDef(info->papszOpenOptions, "ENCODING", "AUTO");
  if (!settings.recoder.Set(encoding, &refusal)) {
    // The dataset opens all the same, reading as by default and refusing
    // every change: ogr2ogr -append, failing to open the file, would take
    // it for missing and write a new one over it.
    CPLError(CE_Failure, CPLE_IllegalArg, "%s", refusal.c_str());
    encoding = "AUTO";
  }
  settings.fields.name = Option(info->papszOpenOptions, "NAME_FIELD");
  settings.fields.second = Option(info->papszOpenOptions, "SECOND_FIELD");
  settings.fields.third = Option(info->papszOpenOptions, "THIRD_FIELD");

  auto dataset = std::make_unique<UpdateDataset>();
  dataset->path_ = info->pszFilename;
  for (const char* key : {"NAME_FIELD", "SECOND_FIELD", "THIRD_FIELD", "ICON"}) {
    if (const char* value = CSLFetchNameValue(info->papszOpenOptions, key)) {
      dataset->layerDefaults_.SetNameValue(key, value);
    }
  }
  // A new layer writes its strings as UTF-8 unless a character set is named.
  if (!EQUAL(settings.recoder.encoding().c_str(), "AUTO")) dataset->layerDefaults_.SetNameValue("ENCODING", encoding);

  if (info->fpL != nullptr) {
    // The dataset takes over the file that GDAL opened for identification.
    dataset->file_ = info->fpL;
    info->fpL = nullptr;
  } else {
    // A file without write permission: GDAL could not open it for update.
    dataset->file_ = VSIFOpenL(info->pszFilename, "rb");
    if (dataset->file_ == nullptr) return nullptr;
    if (refusal.empty()) refusal = "the file is read-only (no permission to write it)";
  }
  if (refusal.empty() && kind == OverlayKind::kLmq) {
    refusal = "LMQ is a legacy format that can be read but not changed; write its points to an LMK overlay "
              "instead (ogr2ogr out.lmk in.lmq)";
  }
  if (refusal.empty()) {
    // GDAL's file may have been opened for reading alone (a virtual file
    // system without write access): ask for write access once.
    VSILFILE* probe = VSIFOpenL(info->pszFilename, "r+b");
    if (probe == nullptr) refusal = "the file is read-only (no permission to write it)";
    else (void)VSIFCloseL(probe);
  }
  dataset->SetDescription(info->pszFilename);
  dataset->eAccess = GA_Update;
  dataset->layer_ = std::make_unique<UpdateLayer>(dataset.get(), dataset->file_, kind, info->pszFilename,
                                                  std::move(settings), std::move(refusal));
  if (!dataset->layer_->Start()) {
    // A file of the name that is no overlay opens without a layer, after
    // the error that says why: ogr2ogr -append would take a file it
    // cannot open for missing and write a new one over it.
    if (!dataset->layer_->writable()) return nullptr;
    dataset->unreadable_ = true;
    return dataset.release();
  }
  UpdateDataset* self = dataset.get();
  self->layer_->SetCatchUp([self] { self->CatchUp(); });
  self->layer_->SetSync([self] { return self->Write(false); });
  ReadingOpened(info->pszFilename);
  return dataset.release();
}

UpdateDataset::~UpdateDataset() {
  (void)Write(true);
  layer_.reset();
  if (file_) (void)VSIFCloseL(file_);
}

int UpdateDataset::GetLayerCount() LMK_GDAL_CONST_3_12 {
  if (unreadable_) return 0;
  if (!layerDeleted_) return 1;
  return replacement_ ? replacement_->GetLayerCount() : 0;
}

OGRLayer* UpdateDataset::GetLayer(int index) LMK_GDAL_CONST_3_12 {
  if (unreadable_) return nullptr;
  if (!layerDeleted_) return index == 0 ? layer_.get() : nullptr;
  return replacement_ ? replacement_->GetLayer(index) : nullptr;
}

OGRLayer* UpdateDataset::GetLayerByName(const char* name) {
  if (unreadable_) return nullptr;
  if (!layerDeleted_) return layer_.get();
  return replacement_ ? replacement_->GetLayerByName(name) : nullptr;
}

int UpdateDataset::TestCapability(const char* capability) LMK_GDAL_CONST_3_12 {
  if (unreadable_) return FALSE;
  // The overlay's layer can be replaced: deleted, then made anew.
  if (EQUAL(capability, ODsCDeleteLayer)) return layer_->writable() && !layerDeleted_;
  if (EQUAL(capability, ODsCCreateLayer)) return layer_->writable() && layerDeleted_;
  return FALSE;
}

OGRErr UpdateDataset::DeleteLayer(int index) {
  if (layerDeleted_ || unreadable_ || index != 0) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s: there is no layer %d to delete", path_.c_str(), index);
    return OGRERR_FAILURE;
  }
  if (!layer_->writable()) {
    layer_->Refuse("delete its layer");
    return OGRERR_FAILURE;
  }
  // The file stays as it is until a new layer's overlay takes its place.
  layerDeleted_ = true;
  return OGRERR_NONE;
}

#if LMK_GDAL_AT_LEAST(3, 9)
OGRLayer* UpdateDataset::ICreateLayer(const char* name, const OGRGeomFieldDefn* geomField,
                                      CSLConstList options) {
  return CreateReplacementLayer(name, geomField ? geomField->GetSpatialRef() : nullptr,
                                geomField ? geomField->GetType() : wkbNone, options);
}
#elif LMK_GDAL_AT_LEAST(3, 8)
OGRLayer* UpdateDataset::ICreateLayer(const char* name, const OGRSpatialReference* srs,
                                      OGRwkbGeometryType type, char** options) {
  return CreateReplacementLayer(name, srs, type, options);
}
#else
OGRLayer* UpdateDataset::ICreateLayer(const char* name, OGRSpatialReference* srs, OGRwkbGeometryType type,
                                      char** options) {
  return CreateReplacementLayer(name, srs, type, options);
}
#endif

OGRLayer* UpdateDataset::CreateReplacementLayer(const char* name, const OGRSpatialReference* srs,
                                                OGRwkbGeometryType type, CSLConstList options) {
  if (!layer_->writable()) {
    layer_->Refuse("create a layer");
    return nullptr;
  }
  if (unreadable_) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "%s cannot be read as an overlay (see above), so it is left as it is: give a new name, or remove "
             "the file first",
             path_.c_str());
    return nullptr;
  }
  if (!layerDeleted_) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "%s: an overlay holds one layer, and it has one: add points to it (ogr2ogr -append) or replace "
             "it (ogr2ogr -overwrite)",
             path_.c_str());
    return nullptr;
  }
  if (!replacement_) {
    GDALDataset* made = WriteDataset::Create(path_.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (made == nullptr) return nullptr;
    replacement_.reset(static_cast<WriteDataset*>(made));
  }
  // The layer's own options before the dataset's.
  CPLStringList merged(CSLDuplicate(layerDefaults_.List()), TRUE);
  for (CSLConstList option = options; option != nullptr && *option != nullptr; ++option) {
    char* key = nullptr;
    const char* value = CPLParseNameValue(*option, &key);
    if (key != nullptr && value != nullptr) merged.SetNameValue(key, value);
    CPLFree(key);
  }
  return replacement_->CreateLayer(name, const_cast<OGRSpatialReference*>(srs), type, merged.List());
}

#if LMK_GDAL_AT_LEAST(3, 7)
CPLErr UpdateDataset::FlushCache(bool atClosing) {
  return Write(atClosing) ? CE_None : CE_Failure;
}
#else
void UpdateDataset::FlushCache(bool atClosing) { (void)Write(atClosing); }
#endif

bool UpdateDataset::Write(bool atClosing) {
  if (layerDeleted_) {
    // A new overlay is written whole when its dataset closes.
    if (!atClosing) return true;
    if (!replacement_) {
      CPLError(CE_Failure, CPLE_AppDefined,
               "%s: its layer was deleted and no new one made: the overlay is left as it was", path_.c_str());
      return false;
    }
    CPLErrorReset();
    replacement_.reset();
    return CPLGetLastErrorType() != CE_Failure;
  }
  if (unreadable_ || !layer_->writable() || layer_->edits().version() == writtenVersion_) return true;
  try {
    if (!Rebuild()) {
      // At the close the changes are gone; a flush tries again next time.
      return false;
    }
  } catch (const std::bad_alloc&) {
    CPLError(CE_Failure, CPLE_OutOfMemory,
             "%s: not enough memory to build the overlay again: it is left as it was", path_.c_str());
    return false;
  }
  writtenVersion_ = layer_->edits().version();
  if (!atClosing) readAfterBuild_ = WatchReadings(path_);
  return true;
}

void UpdateDataset::CatchUp() {
  if (!readAfterBuild_ || !readAfterBuild_->load() || layer_->edits().version() != writtenVersion_) return;
  readAfterBuild_.reset();
  // The old file stays open until the layer reads the new one.
  VSILFILE* built = VSIFOpenL(path_.c_str(), "rb");
  if (built == nullptr || !layer_->Restart(built)) {
    if (built) (void)VSIFCloseL(built);
    CPLError(CE_Warning, CPLE_FileIO, "%s: the overlay is written, but cannot be read again: the layer shows it as before",
             path_.c_str());
    return;
  }
  (void)VSIFCloseL(file_);
  file_ = built;
  writtenVersion_ = layer_->edits().version();
}

bool UpdateDataset::Rebuild() {
  const PointEdits& edits = layer_->edits();
  auto fail = [&](const std::string& why) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: %s; the overlay is left as it was and the changes are not written",
             path_.c_str(), why.c_str());
    return false;
  };
  OverlayBuilder builder(BuildOptions{BuildThreadsOf(CPLGetConfigOption("GDAL_NUM_THREADS", nullptr))});
  // The file's points in the order of the flat reading, their strings as
  // the bytes they are.
  VsiSource source(file_, false);
  lmk::OverlayPoints points(source, lmk::OverlayKind::kLmk);
  for (;;) {
    Result<bool> next = points.Next();
    if (!next.ok()) {
      return fail("the overlay cannot be read whole (" + next.error().reason + " at offset " +
                  std::to_string(next.error().offset) + "), so its points would be lost");
    }
    if (!*next) break;
    const lmk::OverlayPoint& point = points.point();
    const EditedPoint* changed = nullptr;
    Error added;
    switch (edits.StateOf(point.offset, &changed)) {
      case PointEdits::State::kDeleted:
        continue;
      case PointEdits::State::kSet:
        added = builder.AddPoint(changed->x, changed->y, changed->name, changed->second, changed->third);
        break;
      case PointEdits::State::kUnchanged:
        added = builder.AddPoint(point.x, point.y, point.name, point.second, point.third);
        break;
    }
    if (added) return fail("the point at offset " + std::to_string(point.offset) + ": " + added.reason);
  }
  for (const auto& point : edits.added()) {
    if (!point) continue;
    if (Error added = builder.AddPoint(point->x, point->y, point->name, point->second, point->third)) {
      return fail("an added point: " + added.reason);
    }
  }
  if (builder.pointCount() == 0) return fail("no point is left, and an overlay needs one");

  StagedFile overlay;
  std::string problem;
  if (!overlay.Begin(path_, &problem)) return fail(problem);
  if (Error e = builder.Write(overlay.sink())) return fail(e.reason);
  switch (overlay.Install(true, &problem)) {
    case StagedFile::Result::kInstalled:
      return true;
    case StagedFile::Result::kNotDurable:
      CPLError(CE_Failure, CPLE_FileIO, "%s: the overlay is written and in place, but %s", path_.c_str(),
               problem.c_str());
      return true;
    case StagedFile::Result::kNameTaken:
    case StagedFile::Result::kFailed:
      break;
  }
  return fail(problem);
}

}  // namespace lmk::ogr
