// The point layer of one overlay file (LMK or LMQ), read through GDAL's
// virtual files. Fields name, second and third; FID = the byte offset of
// the point's record; EPSG:4326, longitude before latitude.
//
// On an LMK file a spatial filter walks the area tree and passes over every
// area whose box misses the filter's envelope without reading it. The filter
// keeps OGR's meaning (a point on the envelope's edge is inside).
#ifndef LMK_GDAL_READ_LAYER_H_
#define LMK_GDAL_READ_LAYER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cpl_vsi.h"
#include "gdal/gdal_compat.h"
#include "gdal/overlay_identify.h"
#include "gdal/string_recoder.h"
#include "gdal/vsi_source.h"
#include "lmk/box_query.h"
#include "lmk/closed_box.h"
#include "lmk/lmk_reader.h"
#include "lmk/lmq_reader.h"
#include "ogrsf_frmts.h"

namespace lmk::ogr {

// One point as the layer hands it out, before it becomes a feature.
struct OverlayPoint {
  std::int64_t fid = 0;
  double longitude = 0;
  double latitude = 0;
  std::string_view name;
  std::string_view second;
  std::string_view third;
  bool extended = false;  // the record holds a second and a third string
};

class ReadLayer final : public OGRLayer {
 public:
  // Reads `file` (owned by the caller, who keeps it open for the layer's
  // life) as an overlay of `kind`; `dataset` is the layer's own.
  ReadLayer(GDALDataset* dataset, VSILFILE* file, OverlayKind kind, const std::string& path,
            const StringRecoder& recoder);
  ~ReadLayer() override;

  // Reads the first record; false, with a CPLError that names the offset and
  // the reason, when the file is no overlay of its kind.
  bool Start();

  void ResetReading() override;
  OGRFeature* GetNextFeature() override;
  OGRFeature* GetFeature(GIntBig fid) override;
  GIntBig GetFeatureCount(int force) override;
#if LMK_GDAL_AT_LEAST(3, 11)
  OGRErr IGetExtent(int geomField, OGREnvelope* extent, bool force) override;
#else
  using OGRLayer::GetExtent;
  OGRErr GetExtent(OGREnvelope* extent, int force) override;
#endif
  OGRFeatureDefn* GetLayerDefn() LMK_GDAL_CONST_3_12 override { return defn_; }
  int TestCapability(const char* capability) LMK_GDAL_CONST_3_12 override;
  GDALDataset* GetDataset() override { return dataset_; }

  // Bytes taken from the file by this layer so far.
  std::uint64_t bytesRead() const;

 private:
  // The next point of the current reading that passes the spatial filter's
  // envelope test, or false at the end (a fault is reported once).
  bool NextPoint(OverlayPoint* point);
  bool NextLmkPoint(OverlayPoint* point);
  bool NextLmqPoint(OverlayPoint* point);
  OGRFeature* MakeFeature(const OverlayPoint& point);
  void SetString(OGRFeature* feature, int field, std::string_view bytes);
  // Whether a point passes the spatial filter (its envelope or geometry).
  bool PassesSpatialFilter(double longitude, double latitude);
  // Walks every point without making features: count and bounds.
  bool WalkPoints(GIntBig* count, OGREnvelope* bounds, bool filtered);
  OGRErr Extent(OGREnvelope* extent, bool force);
  void ReportFault(const Error& error);

  GDALDataset* dataset_;
  VSILFILE* file_;
  OverlayKind kind_;
  std::string path_;
  StringRecoder recoder_;
  OGRFeatureDefn* defn_;
  OGRSpatialReference* srs_;

  std::int64_t fileSize_ = 0;
  // LMK: the single root area that covers the whole file, when there is one.
  std::optional<LmkRecord> root_;

  // The current reading; one of the three readers is set.
  std::unique_ptr<VsiSource> source_;
  std::unique_ptr<LmkReader> lmk_;
  std::unique_ptr<BoxQuery> query_;
  std::unique_ptr<LmqReader> lmq_;
  bool ended_ = false;
  std::int64_t lmqEnd_ = 0;  // LMQ: the end of the last whole record read
  std::uint64_t earlierBytes_ = 0;  // read by readings and walks that have ended
};

// The closed box in units of 1e-5 degree that holds every point whose
// degrees lie in the closed envelope; a little larger, never smaller.
ClosedBox UnitBoxAround(const OGREnvelope& envelope);

}  // namespace lmk::ogr

#endif  // LMK_GDAL_READ_LAYER_H_
