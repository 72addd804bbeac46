// The point layer of one overlay file (LMK or LMQ), read through GDAL's
// virtual files. Fields name, second and third; FID = the byte offset of
// the point's record; EPSG:4326, longitude before latitude.
//
// The points are those LmkText gives for the file (the flat reading of
// point_cursor.h), also of a file whose structure breaks partway: its points
// end at the first record that cannot be read, and one warning per dataset
// says where and why. On an LMK file not known to be damaged a spatial
// filter walks the area tree and passes over every area whose box misses
// the filter's envelope without reading it. The filter keeps OGR's meaning
// (a point on the envelope's edge is inside). GetFeature gives a feature
// for exactly the FIDs that the reading without filters gives.
#ifndef LMK_GDAL_READ_LAYER_H_
#define LMK_GDAL_READ_LAYER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cpl_vsi.h"
#include "gdal/gdal_compat.h"
#include "gdal/overlay_identify.h"
#include "gdal/point_cursor.h"
#include "gdal/string_recoder.h"
#include "gdal/vsi_source.h"
#include "lmk/box_query.h"
#include "lmk/closed_box.h"
#include "lmk/error.h"
#include "lmk/lmk_reader.h"
#include "lmk/overlay.h"
#include "lmk/point_locator.h"
#include "ogrsf_frmts.h"

namespace lmk::ogr {

class ReadLayer final : public OGRLayer {
 public:
  // Reads `file` (owned by the caller, who keeps it open for the layer's
  // life) as an overlay of `kind`; `dataset` is the layer's own. With
  // `defn` (one of another reading of the overlay) the layer's definition
  // is that one, so that a layer that reads its file afresh keeps the
  // definition its callers hold.
  ReadLayer(GDALDataset* dataset, VSILFILE* file, OverlayKind kind, const std::string& path,
            const StringRecoder& recoder, OGRFeatureDefn* defn = nullptr);
  ~ReadLayer() override;

  // Reads the first record; false, with a CPLError that names the offset and
  // the reason, when the file is no overlay of its kind: its first record's
  // head cannot be read. A file whose structure breaks later opens, with a
  // warning.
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
  // envelope test, or false at the end (a failure is reported once).
  bool NextPoint(lmk::OverlayPoint* point);
  // A reading over `source`: through the tree with the filter's box while
  // the file is not known to be damaged, else flat.
  std::unique_ptr<PointCursor> MakeCursor(ByteSource* source, bool filtered) const;
  // What a reading met: a failure is reported, damage learned.
  void AfterReading(const PointCursor& cursor);
  OGRFeature* MakeFeature(const lmk::OverlayPoint& point);
  void SetString(OGRFeature* feature, int field, std::string_view bytes);
  // Whether a point passes the spatial filter (its envelope or geometry).
  bool PassesSpatialFilter(double longitude, double latitude);
  // Walks every point without making features: count and bounds.
  bool WalkPoints(GIntBig* count, OGREnvelope* bounds, bool filtered);
  OGRErr Extent(OGREnvelope* extent, bool force);
  void ReportFault(const Error& error);
  // The file is damaged: `fault` is the first fault found. Walks the flat
  // reading once for its count and bounds and warns, once per dataset.
  void LearnDamage(const Error& fault);
  lmk::OverlayKind libraryKind() const {
    return kind_ == OverlayKind::kLmq ? lmk::OverlayKind::kLmq : lmk::OverlayKind::kLmk;
  }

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
  // The first fault of the file's bytes found so far; none while the file
  // seems sound. Once there is one, every reading is flat.
  Error damage_;
  // Once damaged: the flat reading's count and the bounds of its points.
  bool flatKnown_ = false;
  GIntBig flatCount_ = 0;
  OGREnvelope flatBounds_;

  // GetFeature's lookups, made on first use.
  std::unique_ptr<VsiSource> locatorSource_;
  std::unique_ptr<PointLocator> locator_;

  // The current reading.
  std::unique_ptr<VsiSource> source_;
  std::unique_ptr<PointCursor> cursor_;
  bool ended_ = false;
  std::uint64_t earlierBytes_ = 0;  // read by readings and walks that have ended
};

// The closed box in units of 1e-5 degree that holds every point whose
// degrees lie in the closed envelope; a little larger, never smaller.
ClosedBox UnitBoxAround(const OGREnvelope& envelope);

}  // namespace lmk::ogr

#endif  // LMK_GDAL_READ_LAYER_H_
