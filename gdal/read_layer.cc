#include "gdal/read_layer.h"

#include <cmath>
#include <limits>

#include "cpl_conv.h"
#include "cpl_error.h"
#include "gdal/lon_lat_srs.h"
#include "lib/read/flat_point_count.h"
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
                     const std::string& path, const StringRecoder& recoder, OGRFeatureDefn* defn)
    : dataset_(dataset), file_(file), kind_(kind), path_(path), recoder_(recoder) {
  srs_ = NewLonLatSrs();
  if (defn != nullptr) {
    defn_ = defn;
    defn_->Reference();
    SetDescription(defn_->GetName());
    return;
  }
  defn_ = new OGRFeatureDefn(CPLGetBasename(path.c_str()));
  SetDescription(defn_->GetName());
  defn_->Reference();
  defn_->SetGeomType(wkbPoint);
  for (const char* field : {"name", "second", "third"}) {
    OGRFieldDefn definition(field, OFTString);
    defn_->AddFieldDefn(&definition);
  }
  defn_->GetGeomFieldDefn(0)->SetSpatialRef(srs_);
}

ReadLayer::~ReadLayer() {
  CPLDebug("LMK", "%s: %llu bytes read", path_.c_str(),
           static_cast<unsigned long long>(bytesRead()));
  ResetReading();
  defn_->Release();
  srs_->Release();
}

namespace {

// Faults of a first record's head (its type, its size field, an area's
// 21 bytes): the bytes are no overlay at all, rather than a damaged one.
bool FirstHeadFault(const Error& e, std::uint8_t type) {
  switch (e.kind) {
    case ErrorKind::kEndInSize:
    case ErrorKind::kShortPoint:
    case ErrorKind::kShortExtended:
    case ErrorKind::kRecordTooLarge:
    case ErrorKind::kUnknownType:
      return true;
    case ErrorKind::kEndInRecord:
      return type == kLmkArea;
    default:
      return false;
  }
}

void SetDegrees(OGREnvelope* extent, const ClosedBox& b) {
  extent->MinX = UnitsToDegrees(b.west, 100000.0);
  extent->MaxX = UnitsToDegrees(b.east, 100000.0);
  extent->MinY = UnitsToDegrees(b.south, 100000.0);
  extent->MaxY = UnitsToDegrees(b.north, 100000.0);
}

}  // namespace

bool ReadLayer::Start() {
  VsiSource source(file_, false);
  fileSize_ = source.Size();
  if (fileSize_ < 0) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: the length of the file cannot be told", path_.c_str());
    return false;
  }
  bool ok = true;
  Error strictFault;
  if (kind_ == OverlayKind::kLmk && fileSize_ > 0) {
    // The first record as LmkText reads it decides whether this is an
    // overlay at all; as the tree reads it, whether its structure holds.
    LmkReader flat(&source, LmkReadMode::kLenient);
    LmkRecord first;
    Result<bool> head = flat.Next(&first);
    if (!head.ok() && (IsSourceFailure(head.error()) || FirstHeadFault(head.error(), first.type))) {
      CPLError(CE_Failure, CPLE_AppDefined, "%s is no LMK overlay: %s at offset %lld", path_.c_str(),
               head.error().reason.c_str(), static_cast<long long>(head.error().offset));
      ok = false;
    } else {
      LmkReader reader(&source);
      Result<bool> next = reader.Next(&first);
      if (next.ok() && *next) {
        if (first.type == kLmkArea && first.size == fileSize_) root_ = first;
      } else if (!next.ok()) {
        strictFault = next.error();
      }
    }
  }
  earlierBytes_ += source.bytesRead();
  if (ok && strictFault) {
    if (IsSourceFailure(strictFault)) {
      ReportFault(strictFault);
      return false;
    }
    LearnDamage(strictFault);
  }
  return ok;
}

std::uint64_t ReadLayer::bytesRead() const {
  return earlierBytes_ + (source_ ? source_->bytesRead() : 0) +
         (locatorSource_ ? locatorSource_->bytesRead() : 0);
}

void ReadLayer::ResetReading() {
  cursor_.reset();
  if (source_) earlierBytes_ += source_->bytesRead();
  source_.reset();
  ended_ = false;
}

void ReadLayer::ReportFault(const Error& error) {
  CPLError(CE_Failure, CPLE_AppDefined, "%s: %s at offset %lld", path_.c_str(),
           error.reason.c_str(), static_cast<long long>(error.offset));
}

void ReadLayer::LearnDamage(const Error& fault) {
  if (damage_) return;
  damage_ = fault;
  VsiSource source(file_, false);
  PointCursor flat(&source, libraryKind(), std::nullopt, false);
  lmk::OverlayPoint point;
  GIntBig count = 0;
  OGREnvelope bounds;
  while (flat.Next(&point)) {
    ++count;
    bounds.Merge(point.longitude(), point.latitude());
  }
  earlierBytes_ += source.bytesRead();
  if (flat.failure()) {
    ReportFault(flat.failure());
    return;
  }
  flatKnown_ = true;
  flatCount_ = count;
  flatBounds_ = bounds;
  // One line: the damage, then where the points end when that is elsewhere.
  std::string end;
  const Error& stop = flat.damage();
  if (stop && stop.offset != fault.offset) {
    end = ", up to offset " + std::to_string(stop.offset) + " (" + stop.reason + ")";
  }
  CPLError(CE_Warning, CPLE_AppDefined,
           "%s: damaged overlay: %s (the record at offset %lld); read as LmkText reads it: %lld points%s", path_.c_str(),
           fault.reason.c_str(), static_cast<long long>(fault.offset), static_cast<long long>(count),
           end.c_str());
}

std::unique_ptr<PointCursor> ReadLayer::MakeCursor(ByteSource* source, bool filtered) const {
  std::optional<ClosedBox> box;
  // The box is in LMK's units; LMQ's points go to the filter alone.
  if (filtered && m_poFilterGeom != nullptr && kind_ == OverlayKind::kLmk) {
    box = UnitBoxAround(m_sFilterEnvelope);
  }
  return std::make_unique<PointCursor>(source, libraryKind(), box, !damage_);
}

void ReadLayer::AfterReading(const PointCursor& cursor) {
  if (cursor.damage() && !damage_) LearnDamage(cursor.damage());
}

bool ReadLayer::NextPoint(lmk::OverlayPoint* point) {
  if (ended_) return false;
  if (!source_) {
    source_ = std::make_unique<VsiSource>(file_, false);
    cursor_ = MakeCursor(source_.get(), true);
  }
  bool found = cursor_->Next(point);
  // Damage that a tree walk met is learned at once, the flat reading's at
  // its end.
  AfterReading(*cursor_);
  if (!found) {
    ended_ = true;
    if (cursor_->failure()) ReportFault(cursor_->failure());
  }
  return found;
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

OGRFeature* ReadLayer::MakeFeature(const lmk::OverlayPoint& point) {
  auto* feature = new OGRFeature(defn_);
  feature->SetFID(point.offset);
  if (!defn_->IsGeometryIgnored()) {
    auto* geometry = new OGRPoint(point.longitude(), point.latitude());
    geometry->assignSpatialReference(srs_);
    feature->SetGeometryDirectly(geometry);
  }
  SetString(feature, kNameField, point.name);
  // A type 2 record has no further strings: the fields stay unset.
  if (kind_ == OverlayKind::kLmk && point.type == kLmkExtendedPoint) {
    SetString(feature, kSecondField, point.second);
    SetString(feature, kThirdField, point.third);
  }
  return feature;
}

OGRFeature* ReadLayer::GetNextFeature() {
  lmk::OverlayPoint point;
  while (NextPoint(&point)) {
    if (!PassesSpatialFilter(point.longitude(), point.latitude())) continue;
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
  if (!locator_) {
    locatorSource_ = std::make_unique<VsiSource>(file_, false);
    locator_ = std::make_unique<PointLocator>(*locatorSource_, libraryKind());
  }
  lmk::OverlayPoint point;
  Result<bool> found = locator_->ReadPointAt(fid, &point);
  if (!found.ok()) {
    ReportFault(found.error());
    return nullptr;
  }
  if (locator_->fault() && !damage_) LearnDamage(locator_->fault());
  // The point's strings live in the locator: the feature is made at once.
  return *found ? MakeFeature(point) : nullptr;
}

bool ReadLayer::WalkPoints(GIntBig* count, OGREnvelope* bounds, bool filtered) {
  VsiSource source(file_, false);
  *count = 0;
  std::unique_ptr<PointCursor> cursor = MakeCursor(&source, filtered);
  bool useFilter = filtered && m_poFilterGeom != nullptr;
  lmk::OverlayPoint point;
  while (cursor->Next(&point)) {
    if (useFilter && !PassesSpatialFilter(point.longitude(), point.latitude())) continue;
    ++*count;
    if (bounds) bounds->Merge(point.longitude(), point.latitude());
  }
  earlierBytes_ += source.bytesRead();
  AfterReading(*cursor);
  if (cursor->failure()) {
    ReportFault(cursor->failure());
    return false;
  }
  return true;
}

GIntBig ReadLayer::GetFeatureCount(int force) {
  if (m_poAttrQuery != nullptr) return OGRLayer::GetFeatureCount(force);
  // The count of a damaged file costs a walk, which only force asks for.
  if (damage_ && !force) return -1;
  if (damage_ && flatKnown_ && m_poFilterGeom == nullptr) return flatCount_;
  if (!damage_ && m_poFilterGeom == nullptr && kind_ == OverlayKind::kLmk) {
    // The heads alone, in large blocks; a file whose flat reading meets a
    // fault is walked below, which learns the damage.
    VsiSource source(file_, false);
    std::optional<std::int64_t> heads = CountFlatPoints(&source);
    earlierBytes_ += source.bytesRead();
    if (heads) return *heads;
  }
  GIntBig count = 0;
  if (!WalkPoints(&count, nullptr, true)) return -1;
  if (damage_ && !force) return -1;
  return count;
}

OGRErr ReadLayer::Extent(OGREnvelope* extent, bool force) {
  if (damage_) {
    if (!force || !flatKnown_ || flatCount_ == 0) return OGRERR_FAILURE;
    *extent = flatBounds_;
    return OGRERR_NONE;
  }
  if (!force && root_) {
    // The root's box holds every point: the extent at no cost, a unit or so
    // larger than the points' own bounds.
    ClosedBox box{root_->box.west, root_->box.south, root_->box.east, root_->box.north};
    SetDegrees(extent, box);
    return OGRERR_NONE;
  }
  if (kind_ == OverlayKind::kLmk) {
    // The tree leads to the outermost points.
    VsiSource source(file_, false);
    Result<std::optional<ClosedBox>> tree = FindPointBounds(&source);
    earlierBytes_ += source.bytesRead();
    if (tree.ok()) {
      if (!*tree) return OGRERR_FAILURE;
      SetDegrees(extent, **tree);
      return OGRERR_NONE;
    }
    if (IsSourceFailure(tree.error())) {
      ReportFault(tree.error());
      return OGRERR_FAILURE;
    }
    // The tree is broken: the flat reading's points, known from now on.
    LearnDamage(tree.error());
    return Extent(extent, force);
  }
  OGREnvelope bounds;
  GIntBig count = 0;
  if (!WalkPoints(&count, &bounds, false)) return OGRERR_FAILURE;
  if ((damage_ && !force) || count == 0) return OGRERR_FAILURE;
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
  // A damaged file's count and extent are known only from a walk.
  if (EQUAL(capability, OLCFastFeatureCount)) {
    return !damage_ && m_poAttrQuery == nullptr && (m_poFilterGeom == nullptr || lmk);
  }
  if (EQUAL(capability, OLCFastGetExtent)) return lmk && root_.has_value() && !damage_;
  if (EQUAL(capability, OLCFastSpatialFilter)) return lmk && !damage_;
  return FALSE;
}

}  // namespace lmk::ogr
