#include "gdal/write_layer.h"

#include <new>

#include "cpl_error.h"
#include "cpl_string.h"
#include "gdal/lon_lat_srs.h"
#include "ogr_geometry.h"

namespace lmk::ogr {

namespace {

const char* SkipReason(SkipKind kind) {
  switch (kind) {
    case SkipKind::kNotPoint: return "not points";
    case SkipKind::kEmptyPoint: return "empty points";
    case SkipKind::kOutOfRange:
      return "points outside longitude -180...180 or latitude -90...90 (both exclusive, once rounded to 1e-5 degree)";
    case SkipKind::kNotTransformed: return "points that could not be transformed to longitude and latitude";
    case SkipKind::kTooLong: return "points whose strings are too long for an overlay record";
    case SkipKind::kCount: break;
  }
  return "";
}

}  // namespace

WriteLayer::WriteLayer(GDALDataset* dataset, const char* name,
                       const OGRSpatialReference* sourceSrs, OGRwkbGeometryType type,
                       WriteOptions options, PointsClaim claim)
    : dataset_(dataset),
      options_(std::move(options)),
      claim_(std::move(claim)),
      builder_(BuildOptions{options_.threads}) {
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
  fieldsChosen_ = false;
  return OGRERR_NONE;
}

void WriteLayer::Skip(SkipKind kind, const char* detail, int member, int members) {
  std::int64_t& count = skipped_[static_cast<int>(kind)];
  if (count++ == 0) {
    std::string what = members > 0 ? CPLSPrintf("point %d of the %d of feature %lld", member, members,
                                                static_cast<long long>(featuresSeen_))
                                   : CPLSPrintf("feature %lld", static_cast<long long>(featuresSeen_));
    CPLError(CE_Warning, CPLE_AppDefined,
             "layer %s, %s skipped: %s. Later features of this kind are skipped "
             "without a message and counted at the end.",
             defn_->GetName(), what.c_str(), detail);
  }
}

std::string WriteLayer::FieldText(const OGRFeature* feature, int field) {
  if (field < 0 || !feature->IsFieldSetAndNotNull(field)) return std::string();
  return Recoded(feature->GetFieldAsString(field));
}

std::string WriteLayer::Recoded(const char* text) {
  bool lost = false;
  std::string bytes = options_.recoder.FromUtf8(text, &lost);
  if (lost && changedStrings_++ == 0) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "layer %s, feature %lld: characters that %s cannot hold are changed in \"%s\" (a letter to its base letter, anything else to \"?\"). "
             "Further such strings are counted at the end.",
             defn_->GetName(), static_cast<long long>(featuresSeen_),
             options_.recoder.encoding().c_str(), text);
  }
  return bytes;
}

std::string WriteLayer::StringText(const OGRFeature* feature, int which,
                                   std::optional<std::vector<OtherTag>>* tags) {
  for (const StringSource& source : strings_.strings[which]) {
    if (source.field >= 0) {
      if (feature->IsFieldSetAndNotNull(source.field) && *feature->GetFieldAsString(source.field) != '\0') {
        return FieldText(feature, source.field);
      }
      continue;
    }
    if (!tags->has_value()) {
      tags->emplace();
      if (strings_.otherTags >= 0 && feature->IsFieldSetAndNotNull(strings_.otherTags)) {
        // A broken text still gives the tags before the fault.
        (void)ParseOtherTags(feature->GetFieldAsString(strings_.otherTags), &**tags);
      }
    }
    std::string_view value = OtherTagValue(**tags, source.tag);
    if (!value.empty()) return Recoded(std::string(value).c_str());
  }
  return std::string();
}

bool WriteLayer::AddPoint(double x, double y, const OGRFeature* feature, std::optional<FeatureStrings>* strings,
                          int member, int members) {
  if (transform_ && !transform_->Transform(1, &x, &y)) {
    Skip(SkipKind::kNotTransformed, "the point could not be transformed to longitude and latitude", member, members);
    return true;
  }
  // Taken from the feature once it has a point that gets this far, so that
  // only the strings of such features count as changed by the encoding.
  if (!strings->has_value()) {
    std::optional<std::vector<OtherTag>> tags;
    strings->emplace();
    for (int i = 0; i < 3; ++i) (**strings)[i] = StringText(feature, i, &tags);
  }
  const FeatureStrings& text = **strings;
  Error added = builder_.AddPointDegrees(x, y, text[0], text[1], text[2]);
  if (added.kind == ErrorKind::kOutOfRange) {
    std::string detail = CPLSPrintf("longitude %.10g, latitude %.10g is out of range", x, y);
    Skip(SkipKind::kOutOfRange, detail.c_str(), member, members);
  } else if (added.kind == ErrorKind::kPointTooLong) {
    Skip(SkipKind::kTooLong, "its strings are too long for an overlay record (1,024 bytes with the coordinates)",
         member, members);
  } else if (added) {
    CPLError(CE_Failure, CPLE_AppDefined, "layer %s, feature %lld: %s", defn_->GetName(),
             static_cast<long long>(featuresSeen_), added.reason.c_str());
    failed_ = true;
    return false;
  }
  return true;
}

OGRErr WriteLayer::ICreateFeature(OGRFeature* feature) {
  if (failed_) return OGRERR_FAILURE;
  ++featuresSeen_;
  try {
    const OGRGeometry* geometry = feature->GetGeometryRef();
    if (geometry == nullptr) {
      Skip(SkipKind::kNotPoint, "it has no geometry");
      return OGRERR_NONE;
    }
    // The points to add; Z and M are left out.
    std::vector<const OGRPoint*> points;
    const OGRwkbGeometryType flat = wkbFlatten(geometry->getGeometryType());
    if (flat == wkbPoint) {
      if (geometry->IsEmpty()) {
        Skip(SkipKind::kEmptyPoint, "the point is empty");
        return OGRERR_NONE;
      }
      points.push_back(geometry->toPoint());
    } else if (flat == wkbMultiPoint) {
      for (const OGRPoint* point : *geometry->toMultiPoint()) {
        if (!point->IsEmpty()) points.push_back(point);
      }
      if (points.empty()) {
        Skip(SkipKind::kEmptyPoint, "the multipoint is empty");
        return OGRERR_NONE;
      }
    } else {
      std::string detail = std::string("its geometry is a ") +
                           OGRGeometryTypeToName(geometry->getGeometryType()) + ", not a point";
      Skip(SkipKind::kNotPoint, detail.c_str());
      return OGRERR_NONE;
    }
    // Only now does the layer bring a point (and need its string fields).
    if (!claimed_) {
      if (!claim_(*this)) {
        failed_ = true;
        return OGRERR_FAILURE;
      }
      claimed_ = true;
    }
    if (!fieldsChosen_) {
      std::string problem;
      if (!ChooseStringSources(*defn_, options_.fields, &strings_, &problem)) {
        CPLError(CE_Failure, CPLE_IllegalArg, "%s", problem.c_str());
        failed_ = true;
        return OGRERR_FAILURE;
      }
      fieldsChosen_ = true;
    }
    std::optional<FeatureStrings> strings;
    const bool multi = flat == wkbMultiPoint;
    const int members = multi ? static_cast<int>(points.size()) : 0;
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
      if (!AddPoint(points[i]->getX(), points[i]->getY(), feature, &strings, multi ? i + 1 : 0, members)) {
        return OGRERR_FAILURE;
      }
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
  for (int i = 0; i < static_cast<int>(SkipKind::kCount); ++i) {
    std::int64_t skipped = 0;
    for (const auto& layer : layers) skipped += layer->skipped_[i];
    if (skipped > 0) {
      CPLError(CE_Warning, CPLE_AppDefined, "%s: %lld features skipped: %s", path.c_str(),
               static_cast<long long>(skipped), SkipReason(static_cast<SkipKind>(i)));
    }
  }
  // Strings are taken from the one layer that brings points.
  for (const auto& layer : layers) {
    if (layer->changedStrings_ > 0) {
      CPLError(CE_Warning, CPLE_AppDefined, "%s: %lld strings had characters changed that %s cannot hold",
               path.c_str(), static_cast<long long>(layer->changedStrings_),
               layer->options_.recoder.encoding().c_str());
    }
  }
}

}  // namespace lmk::ogr
