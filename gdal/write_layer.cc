#include "gdal/write_layer.h"

#include <new>

#include "cpl_error.h"
#include "cpl_string.h"
#include "gdal/lon_lat_srs.h"
#include "ogr_geometry.h"

namespace lmk::ogr {

WriteLayer::WriteLayer(GDALDataset* dataset, const char* name,
                       const OGRSpatialReference* sourceSrs, OGRwkbGeometryType type,
                       WriteOptions options, PointsClaim claim)
    : dataset_(dataset),
      options_(std::move(options)),
      claim_(std::move(claim)),
      builder_(BuildOptions{options_.threads}),
      points_(name, options_.fields, options_.recoder) {
  defn_ = new OGRFeatureDefn(name);
  SetDescription(defn_->GetName());
  defn_->Reference();
  defn_->SetGeomType(type == wkbUnknown ? wkbPoint : type);
  if (sourceSrs != nullptr && !sourceSrs->IsEmpty()) {
    sourceSrs_ = sourceSrs->Clone();
    // Vector data hold longitude (easting) before latitude (northing).
    sourceSrs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  }
}

WriteLayer::~WriteLayer() {
  defn_->Release();
  if (sourceSrs_) sourceSrs_->Release();
}

bool WriteLayer::Start() {
  if (!sourceSrs_) return true;
  OGRSpatialReference* lonLat = NewLonLatSrs();
  bool same = sourceSrs_->IsSame(lonLat);
  if (!same) transform_.reset(OGRCreateCoordinateTransformation(sourceSrs_, lonLat));
  lonLat->Release();
  points_.SetTransform(transform_.get());
  if (!same && !transform_) {
    CPLError(CE_Failure, CPLE_AppDefined,
             "the points of layer %s cannot be transformed from its CRS (%s) to EPSG:4326",
             defn_->GetName(), sourceSrs_->GetName() ? sourceSrs_->GetName() : "unnamed");
    return false;
  }
  return true;
}

int WriteLayer::TestCapability(const char* capability) LMK_GDAL_CONST_3_12 {
  return EQUAL(capability, OLCSequentialWrite) || EQUAL(capability, OLCCreateField) ||
         EQUAL(capability, OLCStringsAsUTF8);
}

OGRErr WriteLayer::CreateField(LMK_GDAL_CONST_3_9 OGRFieldDefn* field, int) {
  defn_->AddFieldDefn(field);
  points_.ForgetSources();
  return OGRERR_NONE;
}

OGRErr WriteLayer::ICreateFeature(OGRFeature* feature) {
  if (failed_) return OGRERR_FAILURE;
  try {
    std::vector<const OGRPoint*> points;
    if (!points_.TakeFeature(*feature, &points)) return OGRERR_NONE;
    // Only now does the layer bring a point (and need its string fields).
    if (!claimed_) {
      if (!claim_(*this)) {
        failed_ = true;
        return OGRERR_FAILURE;
      }
      claimed_ = true;
    }
    if (!points_.ChooseSources(*defn_)) {
      failed_ = true;
      return OGRERR_FAILURE;
    }
    bool added = points_.MakePoints(*feature, points, [&](EditedPoint& point) {
      Error e = builder_.AddPoint(point.x, point.y, point.name, point.second, point.third);
      if (!e) return true;
      CPLError(CE_Failure, CPLE_AppDefined, "layer %s, feature %lld: %s", defn_->GetName(),
               static_cast<long long>(points_.featuresSeen()), e.reason.c_str());
      return false;
    });
    if (!added) {
      failed_ = true;
      return OGRERR_FAILURE;
    }
    return OGRERR_NONE;
  } catch (const std::bad_alloc&) {
    CPLError(CE_Failure, CPLE_OutOfMemory, "not enough memory for the points of layer %s",
             defn_->GetName());
    failed_ = true;
    return OGRERR_NOT_ENOUGH_MEMORY;
  }
}

void ReportCounts(const std::string& path, const std::vector<std::unique_ptr<WriteLayer>>& layers) {
  SkipCounts skipped{};
  for (const auto& layer : layers) {
    for (std::size_t i = 0; i < skipped.size(); ++i) skipped[i] += layer->points_.skipped()[i];
  }
  ReportSkipped(path, skipped);
  // Strings are taken from the one layer that brings points.
  for (const auto& layer : layers) {
    ReportChangedStrings(path, layer->points_.changedStrings(), layer->points_.recoder());
  }
}

}  // namespace lmk::ogr
