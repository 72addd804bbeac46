// An overlay file opened for reading: one point layer.
#ifndef LMK_GDAL_READ_DATASET_H_
#define LMK_GDAL_READ_DATASET_H_

#include <memory>

#include "cpl_vsi.h"
#include "gdal/gdal_compat.h"
#include "gdal/read_layer.h"
#include "gdal_priv.h"

namespace lmk::ogr {

class ReadDataset final : public GDALDataset {
 public:
  ReadDataset() = default;
  ~ReadDataset() override;

  // GDAL's open function: null, with a CPLError saying why, when the file
  // cannot be read as an overlay. An open for update gives an
  // UpdateDataset.
  static GDALDataset* Open(GDALOpenInfo* info);

  int GetLayerCount() LMK_GDAL_CONST_3_12 override { return layer_ ? 1 : 0; }
  OGRLayer* GetLayer(int index) LMK_GDAL_CONST_3_12 override {
    return index == 0 ? layer_.get() : nullptr;
  }
  int TestCapability(const char*) LMK_GDAL_CONST_3_12 override { return FALSE; }

 private:
  VSILFILE* file_ = nullptr;
  std::unique_ptr<ReadLayer> layer_;
};

}  // namespace lmk::ogr

#endif  // LMK_GDAL_READ_DATASET_H_
