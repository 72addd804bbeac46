// An LMK overlay being written: one point layer, built and written when the
// dataset closes. The finished overlay replaces a file of its name in one
// step; until then, and when anything fails, that file stays as it was.
#ifndef LMK_GDAL_WRITE_DATASET_H_
#define LMK_GDAL_WRITE_DATASET_H_

#include <memory>
#include <string>

#include "gdal/gdal_compat.h"
#include "gdal/write_layer.h"
#include "gdal_priv.h"

namespace lmk::ogr {

class WriteDataset final : public GDALDataset {
 public:
  explicit WriteDataset(const std::string& path) : path_(path) {}
  ~WriteDataset() override;

  // GDAL's create function. LMK only: a name ending in .lmq is refused.
  static GDALDataset* Create(const char* path, int xSize, int ySize, int bands,
                             GDALDataType type, char** options);

  int GetLayerCount() LMK_GDAL_CONST_3_12 override { return layer_ ? 1 : 0; }
  OGRLayer* GetLayer(int index) LMK_GDAL_CONST_3_12 override {
    return index == 0 ? layer_.get() : nullptr;
  }
  int TestCapability(const char* capability) LMK_GDAL_CONST_3_12 override;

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
  OGRLayer* CreatePointLayer(const char* name, const OGRSpatialReference* srs,
                             OGRwkbGeometryType type, CSLConstList options);
  // Builds the overlay and puts it (and the icon) in place.
  void Finish();
  void WriteIcon();

  std::string path_;
  std::unique_ptr<WriteLayer> layer_;
  bool failed_ = false;
};

}  // namespace lmk::ogr

#endif  // LMK_GDAL_WRITE_DATASET_H_
