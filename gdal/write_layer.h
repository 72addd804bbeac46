// The one layer of an overlay being written. Features are taken in order
// into the library's overlay builder; the overlay is written when the
// dataset closes. Points are transformed to EPSG:4326 (longitude, latitude)
// from the layer's CRS and rounded to 1e-5 degree as the POI text importer
// rounds; features that cannot become points of an overlay are skipped and
// counted.
#ifndef LMK_GDAL_WRITE_LAYER_H_
#define LMK_GDAL_WRITE_LAYER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gdal/gdal_compat.h"
#include "gdal/string_fields.h"
#include "gdal/string_recoder.h"
#include "lmk/overlay_builder.h"
#include "ogr_spatialref.h"
#include "ogrsf_frmts.h"

namespace lmk::ogr {

// What the layer creation options ask for.
struct WriteOptions {
  StringFieldNames fields;
  StringRecoder recoder;  // UTF-8 (as OGR gives the strings) or another set
  bool icon = true;
};

// Why a feature gave no point.
enum class SkipKind { kNotPoint, kEmptyPoint, kOutOfRange, kNotTransformed, kTooLong, kCount };

class WriteLayer final : public OGRLayer {
 public:
  // `sourceSrs` may be null (the points are then taken as longitude and
  // latitude); a copy is kept.
  WriteLayer(GDALDataset* dataset, const char* name, const OGRSpatialReference* sourceSrs,
             OGRwkbGeometryType type, WriteOptions options);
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
  // One warning per kind that skipped features, with its count.
  void ReportCounts(const std::string& path) const;

 protected:
  OGRErr ICreateFeature(OGRFeature* feature) override;

 private:
  // Counts a skipped feature; the first of each kind gets a warning.
  void Skip(SkipKind kind, const char* detail);
  // A field's text in the overlay's encoding; empty for none.
  std::string FieldText(const OGRFeature* feature, int field);

  GDALDataset* dataset_;
  OGRFeatureDefn* defn_;
  WriteOptions options_;
  OGRSpatialReference* sourceSrs_ = nullptr;
  std::unique_ptr<OGRCoordinateTransformation> transform_;
  OverlayBuilder builder_;
  bool fieldsChosen_ = false;
  std::array<int, 3> fields_{-1, -1, -1};  // name, second, third; -1: none
  std::array<std::int64_t, static_cast<int>(SkipKind::kCount)> skipped_{};
  std::int64_t featuresSeen_ = 0;
  std::int64_t changedStrings_ = 0;  // strings that lost characters to the encoding
  bool failed_ = false;
};

}  // namespace lmk::ogr

#endif  // LMK_GDAL_WRITE_LAYER_H_
