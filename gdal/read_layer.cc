#include "gdal/read_layer.h"

#include <cmath>
#include <limits>

#include "cpl_conv.h"
#include "cpl_error.h"
#include "gdal/lon_lat_srs.h"
#include "lmk/lmk_record.h"
#include "lmk/point_bounds.h"
#include "ogr_geometry.h"

namespace lmk::ogr {

namespace {

constexpr int kNameField = 0;
constexpr int kSecondField = 1;
constexpr int kThirdField = 2;

double UnitsToDegrees(std::int32_t units, double perDegree) { return units / perDegree; }

std::int32_t ClampToUnits(double units) {
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  if (!(units > kLow)) return std::numeric_limits<std::int32_t>::min();
  if (!(units < kHigh)) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(units);
}

}  // namespace

ClosedBox UnitBoxAround(const OGREnvelope& envelope) {
  // A point of x units lies at x / 100000 degrees; one unit of margin on each
  // side covers every rounding of the products. NaN edges give the whole
  // range.
  auto low = [](double degrees) {
    double units = std::floor(degrees * 100000.0) - 1;
    return std::isnan(units) ? std::numeric_limits<std::int32_t>::min() : ClampToUnits(units);
  };
  auto high = [](double degrees) {
    double units = std::ceil(degrees * 100000.0) + 1;
    return std::isnan(units) ? std::numeric_limits<std::int32_t>::max() : ClampToUnits(units);
  };
  ClosedBox box;
  box.west = low(envelope.MinX);
  box.south = low(envelope.MinY);
  box.east = high(envelope.MaxX);
  box.north = high(envelope.MaxY);
  return box;
}

ReadLayer::ReadLayer(GDALDataset* dataset, VSILFILE* file, OverlayKind kind,
                     const std::string& path, const StringRecoder& recoder)
    : dataset_(dataset), file_(file), kind_(kind), path_(path), recoder_(recoder) {
  defn_ = new OGRFeatureDefn(CPLGetBasename(path.c_str()));
  SetDescription(defn_->GetName());
  defn_->Reference();
  defn_->SetGeomType(wkbPoint);
  for (const char* field : {"name", "second", "third"}) {
    OGRFieldDefn definition(field, OFTString);
    defn_->AddFieldDefn(&definition);
  }
  srs_ = NewLonLatSrs();
  defn_->GetGeomFieldDefn(0)->SetSpatialRef(srs_);
}

ReadLayer::~ReadLayer() {
  CPLDebug("LMK", "%s: %llu bytes read", path_.c_str(),
           static_cast<unsigned long long>(bytesRead()));
  ResetReading();
  defn_->Release();
  srs_->Release();
}

bool ReadLayer::Start() {
  VsiSource source(file_, false);
  fileSize_ = source.Size();
  if (fileSize_ < 0) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: the length of the file cannot be told", path_.c_str());
    return false;
  }
  bool ok = true;
  if (kind_ == OverlayKind::kLmk && fileSize_ > 0) {
    LmkReader reader(&source);
    LmkRecord first;
    Result<bool> next = reader.Next(&first);
    if (next.ok() && *next) {
      if (first.type == kLmkArea && first.size == fileSize_) root_ = first;
    } else {
      const Error& e = reader.error();
      CPLError(CE_Failure, CPLE_AppDefined, "%s is no LMK overlay: %s at offset %lld",
               path_.c_str(), e.reason.c_str(), static_cast<long long>(e.offset));
      ok = false;
    }
  }
  earlierBytes_ += source.bytesRead();
  return ok;
}

std::uint64_t ReadLayer::bytesRead() const {
  return earlierBytes_ + (source_ ? source_->bytesRead() : 0);
}

void ReadLayer::ResetReading() {
  lmk_.reset();
  query_.reset();
  lmq_.reset();
  if (source_) earlierBytes_ += source_->bytesRead();
  source_.reset();
  ended_ = false;
  lmqEnd_ = 0;
}

void ReadLayer::ReportFault(const Error& error) {
  CPLError(CE_Failure, CPLE_AppDefined, "%s: %s at offset %lld", path_.c_str(),
           error.reason.c_str(), static_cast<long long>(error.offset));
}

bool ReadLayer::NextPoint(OverlayPoint* point) {
  if (ended_) return false;
  if (!source_) {
    source_ = std::make_unique<VsiSource>(file_, false);
    if (kind_ == OverlayKind::kLmq) {
      lmq_ = std::make_unique<LmqReader>(source_.get());
    } else if (m_poFilterGeom != nullptr) {
      query_ = std::make_unique<BoxQuery>(source_.get(), UnitBoxAround(m_sFilterEnvelope));
    } else {
      lmk_ = std::make_unique<LmkReader>(source_.get());
    }
  }
  bool found = kind_ == OverlayKind::kLmq ? NextLmqPoint(point) : NextLmkPoint(point);
  if (!found) ended_ = true;
  return found;
}

namespace {

void FromLmkRecord(const LmkRecord& record, OverlayPoint* point) {
  point->fid = record.offset;
  point->longitude = UnitsToDegrees(record.x, 100000.0);
  point->latitude = UnitsToDegrees(record.y, 100000.0);
  point->name = record.name;
  point->second = record.second;
  point->third = record.third;
  point->extended = record.type == kLmkExtendedPoint;
}

bool FromLmqRecord(const LmqRecord& record, OverlayPoint* point) {
  if (record.type != kLmqPoint4 && record.type != kLmqPoint5) return false;
  LmqPoint decoded = DecodeLmqPoint(record);
  double perDegree = record.type == kLmqPoint4 ? 10000.0 : 100000.0;
  point->fid = static_cast<std::int64_t>(record.offset);
  point->longitude = UnitsToDegrees(decoded.x, perDegree);
  point->latitude = UnitsToDegrees(decoded.y, perDegree);
  point->name = std::string_view(decoded.name, decoded.nameLength);
  point->second = {};
  point->third = {};
  point->extended = false;
  return true;
}

}  // namespace

bool ReadLayer::NextLmkPoint(OverlayPoint* point) {
  LmkRecord record;
  for (;;) {
    Result<bool> next = query_ ? query_->Next(&record) : lmk_->Next(&record);
    if (!next.ok()) {
      ReportFault(next.error());
      return false;
    }
    if (!*next) return false;
    if (record.IsPoint()) {
      FromLmkRecord(record, point);
      return true;
    }
  }
}

bool ReadLayer::NextLmqPoint(OverlayPoint* point) {
  LmqRecord record;
  Result<bool> next = false;
  for (;;) {
    next = lmq_->Next(&record);
    if (!next.ok() || !*next) break;
    lmqEnd_ = static_cast<std::int64_t>(record.offset) + 2 + record.bodyLength;
    if (FromLmqRecord(record, point)) return true;
  }
  if (!next.ok()) {
    ReportFault(next.error());
  } else if (lmqEnd_ < fileSize_) {
    // The format ends the data at a record cut short by the end of the file.
    CPLError(CE_Warning, CPLE_AppDefined,
             "%s: the record at offset %lld is cut short by the end of the file; the points end there",
             path_.c_str(), static_cast<long long>(lmqEnd_));
  }
  return false;
}

bool ReadLayer::PassesSpatialFilter(double longitude, double latitude) {
  if (m_poFilterGeom == nullptr) return true;
  OGRPoint point(longitude, latitude);
  return FilterGeometry(&point) != 0;
}

void ReadLayer::SetString(OGRFeature* feature, int field, std::string_view bytes) {
  if (defn_->GetFieldDefn(field)->IsIgnored()) return;
  feature->SetField(field, recoder_.ToUtf8(bytes).c_str());
}

OGRFeature* ReadLayer::MakeFeature(const OverlayPoint& point) {
  auto* feature = new OGRFeature(defn_);
  feature->SetFID(point.fid);
  if (!defn_->IsGeometryIgnored()) {
    auto* geometry = new OGRPoint(point.longitude, point.latitude);
    geometry->assignSpatialReference(srs_);
    feature->SetGeometryDirectly(geometry);
  }
  SetString(feature, kNameField, point.name);
  // A type 2 record has no further strings: the fields stay unset.
  if (point.extended) {
    SetString(feature, kSecondField, point.second);
    SetString(feature, kThirdField, point.third);
  }
  return feature;
}

OGRFeature* ReadLayer::GetNextFeature() {
  OverlayPoint point;
  while (NextPoint(&point)) {
    if (!PassesSpatialFilter(point.longitude, point.latitude)) continue;
    OGRFeature* feature = MakeFeature(point);
    if (m_poAttrQuery != nullptr && !m_poAttrQuery->Evaluate(feature)) {
      delete feature;
      continue;
    }
    ++m_nFeaturesRead;
    return feature;
  }
  return nullptr;
}

OGRFeature* ReadLayer::GetFeature(GIntBig fid) {
  if (fid < 0 || fid >= fileSize_) return nullptr;
  VsiSource source(file_, false);
  // The record's strings live in the reader: the feature is made at once.
  OGRFeature* feature = nullptr;
  OverlayPoint point;
  if (kind_ == OverlayKind::kLmk) {
    LmkReader reader(&source);
    LmkRecord record;
    // One read at the offset: a point record that lies inside the root is
    // taken as the point there.
    if (!reader.ReadAt(fid, &record) && record.IsPoint() &&
        (!root_ || (fid >= root_->offset + kLmkAreaHeadSize &&
                    fid + record.size <= root_->offset + root_->size))) {
      FromLmkRecord(record, &point);
      feature = MakeFeature(point);
    }
  } else {
    LmqReader reader(&source, static_cast<std::uint64_t>(fid));
    LmqRecord record;
    Result<bool> next = reader.Next(&record);
    if (next.ok() && *next && FromLmqRecord(record, &point)) feature = MakeFeature(point);
  }
  earlierBytes_ += source.bytesRead();
  return feature;
}

bool ReadLayer::WalkPoints(GIntBig* count, OGREnvelope* bounds, bool filtered) {
  VsiSource source(file_, false);
  *count = 0;
  bool useFilter = filtered && m_poFilterGeom != nullptr;
  auto take = [&](const OverlayPoint& point) {
    if (useFilter && !PassesSpatialFilter(point.longitude, point.latitude)) return;
    ++*count;
    if (bounds) bounds->Merge(point.longitude, point.latitude);
  };
  OverlayPoint point;
  Error fault;
  if (kind_ == OverlayKind::kLmq) {
    LmqReader reader(&source);
    LmqRecord record;
    for (;;) {
      Result<bool> next = reader.Next(&record);
      if (!next.ok() || !*next) break;
      if (FromLmqRecord(record, &point)) take(point);
    }
    fault = reader.error();
  } else if (useFilter) {
    BoxQuery query(&source, UnitBoxAround(m_sFilterEnvelope));
    LmkRecord record;
    for (;;) {
      Result<bool> next = query.Next(&record);
      if (!next.ok() || !*next) break;
      FromLmkRecord(record, &point);
      take(point);
    }
    fault = query.error();
  } else {
    LmkReader reader(&source);
    // Counts and bounds need no string.
    reader.ReadStrings(false);
    LmkRecord record;
    for (;;) {
      Result<bool> next = reader.Next(&record);
      if (!next.ok() || !*next) break;
      if (!record.IsPoint()) continue;
      FromLmkRecord(record, &point);
      take(point);
    }
    fault = reader.error();
  }
  earlierBytes_ += source.bytesRead();
  if (fault) {
    ReportFault(fault);
    return false;
  }
  return true;
}

GIntBig ReadLayer::GetFeatureCount(int force) {
  if (m_poAttrQuery != nullptr) return OGRLayer::GetFeatureCount(force);
  GIntBig count = 0;
  return WalkPoints(&count, nullptr, true) ? count : -1;
}

OGRErr ReadLayer::Extent(OGREnvelope* extent, bool force) {
  if (!force && root_) {
    // The root's box holds every point: the extent at no cost, a unit or so
    // larger than the points' own bounds.
    extent->MinX = UnitsToDegrees(root_->box.west, 100000.0);
    extent->MaxX = UnitsToDegrees(root_->box.east, 100000.0);
    extent->MinY = UnitsToDegrees(root_->box.south, 100000.0);
    extent->MaxY = UnitsToDegrees(root_->box.north, 100000.0);
    return OGRERR_NONE;
  }
  if (kind_ == OverlayKind::kLmk) {
    // The tree leads to the outermost points; a record it cannot read is
    // left to the walk below, which reports the first fault in file order.
    VsiSource source(file_, false);
    Result<std::optional<ClosedBox>> tree = FindPointBounds(&source);
    earlierBytes_ += source.bytesRead();
    if (tree.ok()) {
      if (!*tree) return OGRERR_FAILURE;
      const ClosedBox& b = **tree;
      extent->MinX = UnitsToDegrees(b.west, 100000.0);
      extent->MaxX = UnitsToDegrees(b.east, 100000.0);
      extent->MinY = UnitsToDegrees(b.south, 100000.0);
      extent->MaxY = UnitsToDegrees(b.north, 100000.0);
      return OGRERR_NONE;
    }
  }
  OGREnvelope bounds;
  GIntBig count = 0;
  if (!WalkPoints(&count, &bounds, false) || count == 0) return OGRERR_FAILURE;
  *extent = bounds;
  return OGRERR_NONE;
}

#if LMK_GDAL_AT_LEAST(3, 11)
OGRErr ReadLayer::IGetExtent(int geomField, OGREnvelope* extent, bool force) {
  if (geomField != 0) return OGRERR_FAILURE;
  return Extent(extent, force);
}
#else
OGRErr ReadLayer::GetExtent(OGREnvelope* extent, int force) { return Extent(extent, force != 0); }
#endif

int ReadLayer::TestCapability(const char* capability) LMK_GDAL_CONST_3_12 {
  bool lmk = kind_ == OverlayKind::kLmk;
  if (EQUAL(capability, OLCRandomRead) || EQUAL(capability, OLCStringsAsUTF8) ||
      EQUAL(capability, OLCIgnoreFields)) {
    return TRUE;
  }
  if (EQUAL(capability, OLCFastFeatureCount)) {
    return m_poAttrQuery == nullptr && (m_poFilterGeom == nullptr || lmk);
  }
  if (EQUAL(capability, OLCFastGetExtent)) return lmk && root_.has_value();
  if (EQUAL(capability, OLCFastSpatialFilter)) return lmk;
  return FALSE;
}

}  // namespace lmk::ogr
