// A layer of an overlay being written. Its point features are taken in
// order into the library's overlay builder; the overlay is written when the
// dataset closes. A dataset may be given several layers (ogr2ogr creates
// one for every layer of its source), but only one of them may bring
// points: each layer asks its dataset before its first point. Points are transformed to EPSG:4326 (longitude, latitude)
// from the layer's CRS and rounded to 1e-5 degree as the POI text importer
// rounds; features that cannot become points of an overlay are skipped and
// counted. A multipoint gives a point for each of its points, all with the
// feature's strings.
#ifndef LMK_GDAL_WRITE_LAYER_H_
#define LMK_GDAL_WRITE_LAYER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gdal/feature_points.h"
#include "gdal/gdal_compat.h"
#include "gdal/string_fields.h"
#include "gdal/string_recoder.h"
#include "lmk/icon.h"
#include "lmk/overlay_builder.h"
#include "ogr_spatialref.h"
#include "ogrsf_frmts.h"

namespace lmk::ogr {

// What the layer creation options ask for.
struct WriteOptions {
  StringFieldNames fields;
  StringRecoder recoder;  // UTF-8 (as OGR gives the strings) or another set
  bool icon = true;
  // The icon made from the user's BMP (ICON=FILE); the fixed one without.
  std::optional<std::array<unsigned char, kIconSize>> iconBytes;
  int threads = 0;  // of the overlay's build, as BuildOptions takes them
};

class WriteLayer;

// Asked before a layer's first point: true when the overlay takes the
// points of that layer; false (after a CPLError that says why) when it
// takes those of another one.
using PointsClaim = std::function<bool(const WriteLayer&)>;

class WriteLayer final : public OGRLayer {
 public:
  // `sourceSrs` may be null (the points are then taken as longitude and
  // latitude); a copy is kept.
  WriteLayer(GDALDataset* dataset, const char* name, const OGRSpatialReference* sourceSrs,
             OGRwkbGeometryType type, WriteOptions options, PointsClaim claim);
  ~WriteLayer() override;

  // False, with a CPLError, when the source CRS cannot be transformed to
  // longitude and latitude.
  bool Start();

  void ResetReading() override {}
  OGRFeature* GetNextFeature() override { return nullptr; }
  OGRFeatureDefn* GetLayerDefn() LMK_GDAL_CONST_3_12 override { return defn_; }
  int TestCapability(const char* capability) LMK_GDAL_CONST_3_12 override;
  OGRErr CreateField(LMK_GDAL_CONST_3_9 OGRFieldDefn* field, int approxOk) override;
  GDALDataset* GetDataset() override { return dataset_; }

  const OverlayBuilder& builder() const { return builder_; }
  bool failed() const { return failed_; }
  bool icon() const { return options_.icon; }
  const std::optional<std::array<unsigned char, kIconSize>>& iconBytes() const { return options_.iconBytes; }

 protected:
  OGRErr ICreateFeature(OGRFeature* feature) override;

 private:
  friend void ReportCounts(const std::string& path,
                           const std::vector<std::unique_ptr<WriteLayer>>& layers);

  GDALDataset* dataset_;
  OGRFeatureDefn* defn_;
  WriteOptions options_;
  PointsClaim claim_;
  bool claimed_ = false;
  OGRSpatialReference* sourceSrs_ = nullptr;
  std::unique_ptr<OGRCoordinateTransformation> transform_;
  OverlayBuilder builder_;
  FeaturePoints points_;  // how the features become points
  bool failed_ = false;
};

// At close: one warning per kind of skipped feature with its count over all
// `layers`, and one for the strings that lost characters to the encoding.
void ReportCounts(const std::string& path, const std::vector<std::unique_ptr<WriteLayer>>& layers);

}  // namespace lmk::ogr

#endif  // LMK_GDAL_WRITE_LAYER_H_
