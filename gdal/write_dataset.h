// An LMK overlay being written, built and written when the dataset closes
// from the points of one layer. It takes any number of layers, as ogr2ogr
// makes one for every layer of its source (GPX always has five), but only
// one of them may bring points: a second one is refused with a message that
// names both and the command for one. The finished overlay replaces a file
// of its name in one step; until then, and when anything fails, that file
// stays as it was.
#ifndef LMK_GDAL_WRITE_DATASET_H_
#define LMK_GDAL_WRITE_DATASET_H_

#include <memory>
#include <string>
#include <vector>

#include "gdal/gdal_compat.h"
#include "gdal/write_layer.h"
#include "gdal_priv.h"

namespace lmk::ogr {

// The threads of an overlay's build for GDAL's setting GDAL_NUM_THREADS
// (`setting` null when it is not set): a whole number of at least 1 (256 at
// most), or 0, one per processor the process may use, for ALL_CPUS, no
// setting or one that is neither.
int BuildThreadsOf(const char* setting);

class WriteDataset final : public GDALDataset {
 public:
  explicit WriteDataset(const std::string& path) : path_(path) {}
  ~WriteDataset() override;

  // GDAL's create function. LMK only: a name ending in .lmq is refused.
  static GDALDataset* Create(const char* path, int xSize, int ySize, int bands,
                             GDALDataType type, CreateOptions options);

  int GetLayerCount() LMK_GDAL_CONST_3_12 override { return static_cast<int>(layers_.size()); }
  OGRLayer* GetLayer(int index) LMK_GDAL_CONST_3_12 override {
    return index >= 0 && index < GetLayerCount() ? layers_[static_cast<std::size_t>(index)].get() : nullptr;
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
  // Whether the overlay takes the points of `layer`: the first layer that
  // asks, only.
  bool TakePoints(const WriteLayer& layer);
  // Builds the overlay and puts it (and the icon) in place.
  void Finish();
  void WriteIcon();

  std::string path_;
  std::vector<std::unique_ptr<WriteLayer>> layers_;
  const WriteLayer* pointsLayer_ = nullptr;  // the layer whose points the overlay holds
  bool failed_ = false;
};

}  // namespace lmk::ogr

#endif  // LMK_GDAL_WRITE_DATASET_H_
