// The point layer of an overlay opened for update. It reads as the read
// layer does (the same features, FIDs and spatial filter) and keeps every
// change in memory, per FID, with the added points after the file's own:
// the file itself is never written here. Its dataset builds the overlay
// again from the file's points and these changes when it closes or is
// flushed; after a flush the layer keeps its FIDs until its dataset moves
// it to the new file (Restart).
//
// A layer that cannot take changes (LMQ, a read-only file) reads the same
// and refuses every change with one line that says why.
#ifndef LMK_GDAL_UPDATE_LAYER_H_
#define LMK_GDAL_UPDATE_LAYER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "cpl_vsi.h"
#include "gdal/feature_points.h"
#include "gdal/gdal_compat.h"
#include "gdal/overlay_identify.h"
#include "gdal/point_edits.h"
#include "gdal/read_layer.h"
#include "gdal/string_fields.h"
#include "gdal/string_recoder.h"
#include "gdal/vsi_source.h"
#include "lmk/point_locator.h"
#include "ogrsf_frmts.h"

namespace lmk::ogr {

// What the dataset's open options ask of the strings.
struct UpdateSettings {
  // How the overlay's strings read, and how new strings become its bytes
  // (AUTO writes them as UTF-8, as OGR gives them).
  StringRecoder recoder;
  // Which fields of a feature give its three strings.
  StringFieldNames fields;
};

class UpdateLayer final : public OGRLayer {
 public:
  // Reads `file` (owned by the caller, open for the layer's life). `refusal`
  // is empty when the layer takes changes, else the reason it does not.
  UpdateLayer(GDALDataset* dataset, VSILFILE* file, OverlayKind kind, const std::string& path,
              UpdateSettings settings, std::string refusal);
  ~UpdateLayer() override;

  // As ReadLayer::Start.
  bool Start();
  // Called before each call that reads or changes points, so that the
  // dataset may first move the layer to a new file (Restart).
  void SetCatchUp(std::function<void()> catchUp) { catchUp_ = std::move(catchUp); }
  // What SyncToDisk asks of the dataset: true when the file holds the
  // changes.
  void SetSync(std::function<bool()> sync) { sync_ = std::move(sync); }
  // Reads `file` (the overlay built again) afresh, without changes; the
  // layer's definition, filters and settings stay. False, with a
  // CPLError, as for Start; the layer then reads the file it read before.
  bool Restart(VSILFILE* file);

  const PointEdits& edits() const { return *edits_; }
  bool writable() const { return refusal_.empty(); }
  // Why changes are refused; empty when they are not.
  const std::string& refusal() const { return refusal_; }
  // One line: changes are refused, and why.
  void Refuse(const char* what) const;

  void ResetReading() override;
  OGRFeature* GetNextFeature() override;
  OGRFeature* GetFeature(GIntBig fid) override;
  GIntBig GetFeatureCount(int force) override;
#if LMK_GDAL_AT_LEAST(3, 11)
  OGRErr IGetExtent(int geomField, OGREnvelope* extent, bool force) override;
  OGRErr ISetSpatialFilter(int geomField, const OGRGeometry* geometry) override;
#else
  using OGRLayer::GetExtent;
  OGRErr GetExtent(OGREnvelope* extent, int force) override;
  using OGRLayer::SetSpatialFilter;
  void SetSpatialFilter(OGRGeometry* geometry) override;
#endif
  OGRFeatureDefn* GetLayerDefn() LMK_GDAL_CONST_3_12 override { return reader_->GetLayerDefn(); }
  int TestCapability(const char* capability) LMK_GDAL_CONST_3_12 override;
  GDALDataset* GetDataset() override { return dataset_; }
  OGRErr DeleteFeature(GIntBig fid) override;
  OGRErr SyncToDisk() override;

 protected:
  OGRErr ICreateFeature(OGRFeature* feature) override;
  OGRErr ISetFeature(OGRFeature* feature) override;

 private:
  // The point of `fid` as it stands now (changed or as the file holds it);
  // false when there is none.
  bool CurrentPoint(GIntBig fid, EditedPoint* point);
  // Where the strings of `feature` come from; false after a CPLError.
  bool ChooseSources(const OGRFeature& feature);
  OGRFeature* MakeFeature(std::int64_t fid, const EditedPoint& point);
  bool PassesFilters(OGRFeature* feature, bool spatial);

  GDALDataset* dataset_;
  OverlayKind kind_;
  std::string path_;
  UpdateSettings settings_;
  std::string refusal_;
  std::unique_ptr<ReadLayer> reader_;
  // The file's points with their strings as bytes.
  std::unique_ptr<VsiSource> locatorSource_;
  std::unique_ptr<PointLocator> locator_;
  std::unique_ptr<PointEdits> edits_;
  std::function<void()> catchUp_;
  std::function<bool()> sync_;
  // How features become points, as when an overlay is written: their
  // skips and the strings changed by the encoding are counted at the close.
  FeaturePoints points_;

  // The current reading: the file's points, then those set that the
  // filter's box kept from the file's reading (moved into it), then the
  // added ones.
  enum class Phase { kFile, kMovedIn, kAdded, kEnd };
  Phase phase_ = Phase::kFile;
  std::set<std::int64_t> seen_;  // set points the file's reading gave
  std::int64_t next_ = 0;        // the next FID or slot of the later phases
};

}  // namespace lmk::ogr

#endif  // LMK_GDAL_UPDATE_LAYER_H_
