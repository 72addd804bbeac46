// An overlay file opened for update (ogr2ogr -update, -append, -overwrite;
// QGIS, which opens every file for update first). Its one layer keeps the
// changes in memory; when something changed, closing (or flushing) builds
// the overlay again from the file's points in their order, the deleted ones
// left out, the set ones changed and the added ones at the end, and puts it
// in place in one step: until the new overlay is complete the old one stays
// whole. Nothing changed: the file is not touched. The icon beside it is
// left as it is. After a flush (each step of QGIS's commit) the layer keeps
// the FIDs it gave until the new file is opened for reading elsewhere in
// the process (update_registry.h); from then on it reads the new file, with
// its FIDs, as those readings do.
//
// Deleting the layer and creating a new one (ogr2ogr -overwrite) writes a
// new overlay from the new layer's points, as a new dataset would.
//
// LMQ files and files that cannot be written open as well, for reading, and
// refuse every change with one line that says why, so that a program that
// tries update first meets no error.
#ifndef LMK_GDAL_UPDATE_DATASET_H_
#define LMK_GDAL_UPDATE_DATASET_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "cpl_string.h"
#include "cpl_vsi.h"
#include "gdal/gdal_compat.h"
#include "gdal/update_layer.h"
#include "gdal/update_registry.h"
#include "gdal/write_dataset.h"
#include "gdal_priv.h"

namespace lmk::ogr {

class UpdateDataset final : public GDALDataset {
 public:
  UpdateDataset() = default;
  ~UpdateDataset() override;

  // GDAL's open function for GA_Update, after the name and the kind of file
  // were checked: null, with a CPLError saying why, when the file cannot be
  // read as an overlay.
  static GDALDataset* Open(GDALOpenInfo* info, OverlayKind kind);

  int GetLayerCount() LMK_GDAL_CONST_3_12 override;
  OGRLayer* GetLayer(int index) LMK_GDAL_CONST_3_12 override;
  // The overlay has one layer, whatever name it is asked for by, so that
  // ogr2ogr -append and -overwrite find it from any source layer.
  OGRLayer* GetLayerByName(const char* name) override;
  int TestCapability(const char* capability) LMK_GDAL_CONST_3_12 override;
  OGRErr DeleteLayer(int index) override;
#if LMK_GDAL_AT_LEAST(3, 7)
  CPLErr FlushCache(bool atClosing = false) override;
#else
  void FlushCache(bool atClosing = false) override;
#endif

 protected:
#if LMK_GDAL_AT_LEAST(3, 9)
  OGRLayer* ICreateLayer(const char* name, const OGRGeomFieldDefn* geomField,
                         CSLConstList options) override;
#elif LMK_GDAL_AT_LEAST(3, 8)
  OGRLayer* ICreateLayer(const char* name, const OGRSpatialReference* srs,
                         OGRwkbGeometryType type, char** options) override;
#else
  OGRLayer* ICreateLayer(const char* name, OGRSpatialReference* srs, OGRwkbGeometryType type,
                         char** options) override;
#endif

 private:
  OGRLayer* CreateReplacementLayer(const char* name, const OGRSpatialReference* srs,
                                   OGRwkbGeometryType type, CSLConstList options);
  // Builds the overlay from the file's points and the changes and puts it
  // in place; false after a CPLError, the old overlay left as it was.
  bool Rebuild();
  // What a flush or the close writes; false when that failed.
  bool Write(bool atClosing);
  // Moves to the file built at the last flush once it was read elsewhere
  // and nothing changed since.
  void CatchUp();

  std::string path_;
  VSILFILE* file_ = nullptr;
  std::unique_ptr<UpdateLayer> layer_;
  bool layerDeleted_ = false;
  bool unreadable_ = false;  // no overlay: the dataset has no layer
  // After the layer was deleted: the new overlay, written when it closes.
  std::unique_ptr<WriteDataset> replacement_;
  // The open options that a new layer takes as its defaults.
  CPLStringList layerDefaults_;
  std::uint64_t writtenVersion_ = 0;  // of the changes the file holds
  // Set after a flush built the file again: turns once it is read elsewhere.
  std::shared_ptr<std::atomic<bool>> readAfterBuild_;
};

}  // namespace lmk::ogr

#endif  // LMK_GDAL_UPDATE_DATASET_H_
