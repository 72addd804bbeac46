/*
 * Presents an overlay file as an editable OGR layer by laying a set of in-memory edits over a
 * plain reader of that file. Reading takes the reader's features first, replaces or drops those
 * the edits touch, then appends what only the edits hold. Writing never touches the file here:
 * each change goes into the edits, keyed by FID, and syncing is left to a callback or to the
 * dataset. Most entry points run the catch-up callback, when one is set, before they look at the
 * edits or the reader, so they see whatever it replaced.
 */
#include "gdal/update_layer.h"

#include <new>
#include <utility>

#include "cpl_error.h"
#include "cpl_string.h"
#include "ogr_geometry.h"

namespace lmk::ogr {

// The reader must exist before points_, which takes its name from the reader's description and
// shares its recoder.
UpdateLayer::UpdateLayer(GDALDataset* dataset, VSILFILE* file, OverlayKind kind, const std::string& path,
                         UpdateSettings settings, std::string refusal)
    : dataset_(dataset),
      kind_(kind),
      path_(path),
      settings_(std::move(settings)),
      refusal_(std::move(refusal)),
      reader_(std::make_unique<ReadLayer>(dataset, file, kind, path, settings_.recoder)),
      points_(reader_->GetDescription(), settings_.fields, settings_.recoder) {
  SetDescription(reader_->GetDescription());
  locatorSource_ = std::make_unique<VsiSource>(file, false);
  // A source that reports a negative size is treated as an empty file, so PointEdits starts from
  // 0.
  edits_ = std::make_unique<PointEdits>(locatorSource_->Size() < 0 ? 0 : locatorSource_->Size());
}

// The tallies in points_ run over the whole life of the layer, so they are reported once here,
// while the members are still alive.
UpdateLayer::~UpdateLayer() {
  ReportSkipped(path_, points_.skipped());
  ReportChangedStrings(path_, points_.changedStrings(), points_.recoder());
}

bool UpdateLayer::Start() { return reader_->Start(); }

// Moves the layer onto another file handle. Everything new is built in locals first, so when the
// new reader does not start, the old reader and edits stay in use. On success the edits held so
// far are dropped along with the old object.
bool UpdateLayer::Restart(VSILFILE* file) {
  // Handing over the present definition keeps features already given out, and the pointer
  // comparison in ChooseSources, valid across the switch.
  auto reader = std::make_unique<ReadLayer>(dataset_, file, kind_, path_, settings_.recoder, GetLayerDefn());
  if (!reader->Start()) return false;
  // A new reader knows nothing of the filter set earlier, so the layer's own copy is passed on.
  if (m_poFilterGeom != nullptr) reader->SetSpatialFilter(m_poFilterGeom);
  auto source = std::make_unique<VsiSource>(file, false);
  auto edits = std::make_unique<PointEdits>(source->Size() < 0 ? 0 : source->Size());
  // The locator was built on *locatorSource_, so it has to go before that source is replaced.
  // CurrentPoint makes a new one when needed.
  locator_.reset();
  reader_ = std::move(reader);
  locatorSource_ = std::move(source);
  edits_ = std::move(edits);
  ResetReading();
  return true;
}

// Only raises the error, for example "path: cannot delete a point: reason"; the caller still has
// to return its own failure code.
void UpdateLayer::Refuse(const char* what) const {
  CPLError(CE_Failure, CPLE_NotSupported, "%s: cannot %s: %s", path_.c_str(), what, refusal_.c_str());
}

void UpdateLayer::ResetReading() {
  if (catchUp_) catchUp_();
  reader_->ResetReading();
  phase_ = Phase::kFile;
  seen_.clear();
  next_ = 0;
}

#if LMK_GDAL_AT_LEAST(3, 11)
// The filter is kept twice: the base class copy serves PassesFilters for edited points, the
// reader's copy skips records of the file. Reading starts over because the current position
// belongs to the old filter.
OGRErr UpdateLayer::ISetSpatialFilter(int geomField, const OGRGeometry* geometry) {
  OGRErr e = OGRLayer::ISetSpatialFilter(geomField, geometry);
  if (e == OGRERR_NONE) e = reader_->SetSpatialFilter(geomField, geometry);
  ResetReading();
  return e;
}
#else
void UpdateLayer::SetSpatialFilter(OGRGeometry* geometry) {
  OGRLayer::SetSpatialFilter(geometry);
  reader_->SetSpatialFilter(geometry);
  ResetReading();
}
#endif

// Pass spatial as false for a feature the reader returned unchanged, since the reader has applied
// the box already. The attribute filter is not handed to the reader, so it is evaluated here in
// both cases.
bool UpdateLayer::PassesFilters(OGRFeature* feature, bool spatial) {
  if (spatial && m_poFilterGeom != nullptr && !FilterGeometry(feature->GetGeometryRef())) return false;
  return m_poAttrQuery == nullptr || m_poAttrQuery->Evaluate(feature);
}

// Builds a new feature that the caller owns, leaving out ignored geometry and fields.
OGRFeature* UpdateLayer::MakeFeature(std::int64_t fid, const EditedPoint& point) {
  OGRFeatureDefn* defn = GetLayerDefn();
  auto* feature = new OGRFeature(defn);
  feature->SetFID(fid);
  if (!defn->IsGeometryIgnored()) {
    // Edited points hold coordinates in units of 1/100000, so an x of 1234567 becomes 12.34567.
    auto* geometry = new OGRPoint(point.x / 100000.0, point.y / 100000.0);
    geometry->assignSpatialReference(defn->GetGeomFieldDefn(0)->GetSpatialRef());
    feature->SetGeometryDirectly(geometry);
  }
  // The order here must match the first three fields of the definition. The name is set even when
  // empty, unlike the other two.
  const std::string* strings[3] = {&point.name, &point.second, &point.third};
  for (int field = 0; field < 3; ++field) {
    // A point without a second or third string reads as a point record
    // does: those fields unset.
    if (defn->GetFieldDefn(field)->IsIgnored() || (field > 0 && strings[field]->empty())) continue;
    feature->SetField(field, settings_.recoder.ToUtf8(*strings[field]).c_str());
  }
  return feature;
}

// Runs through the phases in order: the file, changed points the box hid, added points, end. The
// position lives in phase_, next_ and seen_, so each call resumes where the last one returned.
OGRFeature* UpdateLayer::GetNextFeature() {
  const PointEdits& edits = *edits_;
  for (;;) {
    switch (phase_) {
      case Phase::kFile: {
        OGRFeature* feature = reader_->GetNextFeature();
        if (feature == nullptr) {
          // Without a box the reader hides no record, so changed points were all met during the
          // file phase and the middle phase is skipped.
          phase_ = m_poFilterGeom != nullptr && !edits.changed().empty() ? Phase::kMovedIn : Phase::kAdded;
          // The next phase looks for FIDs strictly above next_, so it starts at -1 to include FID
          // 0; the added phase uses next_ as a slot index from 0.
          next_ = phase_ == Phase::kMovedIn ? -1 : 0;
          continue;
        }
        const EditedPoint* point = nullptr;
        switch (edits.StateOf(feature->GetFID(), &point)) {
          case PointEdits::State::kUnchanged:
            if (PassesFilters(feature, false)) {
              ++m_nFeaturesRead;
              return feature;
            }
            break;
          case PointEdits::State::kDeleted:
            break;
          case PointEdits::State::kSet: {
            std::int64_t fid = feature->GetFID();
            // Recorded before the filters run, so that a point failing them here is not tried
            // again in the next phase.
            seen_.insert(fid);
            OGRFeature* changed = MakeFeature(fid, *point);
            if (PassesFilters(changed, true)) {
              delete feature;
              ++m_nFeaturesRead;
              return changed;
            }
            delete changed;
            break;
          }
        }
        delete feature;
        continue;
      }
      case Phase::kMovedIn: {
        // Set points that the box kept from the file's reading by where
        // they were: they may lie inside it now.
        auto it = edits.changed().upper_bound(next_);
        if (it == edits.changed().end()) {
          phase_ = Phase::kAdded;
          next_ = 0;
          continue;
        }
        next_ = it->first;
        // An entry without a point has nothing to return, and one in seen_ was already handled in
        // the file phase.
        if (!it->second || seen_.count(it->first) != 0) continue;
        OGRFeature* feature = MakeFeature(it->first, *it->second);
        if (PassesFilters(feature, true)) {
          ++m_nFeaturesRead;
          return feature;
        }
        delete feature;
        continue;
      }
      case Phase::kAdded: {
        const auto& added = edits.added();
        while (next_ < static_cast<std::int64_t>(added.size())) {
          // Advanced before the return, so the next call goes on with the following slot. Empty
          // slots are passed over but still count: with firstAdded() at 500, slot 2 is FID 502
          // whatever became of slot 1.
          std::int64_t slot = next_++;
          const auto& point = added[static_cast<std::size_t>(slot)];
          if (!point) continue;
          OGRFeature* feature = MakeFeature(edits.firstAdded() + slot, *point);
          if (PassesFilters(feature, true)) {
            ++m_nFeaturesRead;
            return feature;
          }
          delete feature;
        }
        phase_ = Phase::kEnd;
        continue;
      }
      case Phase::kEnd:
        return nullptr;
    }
  }
}

// Looks up by FID alone; neither filter applies. An edit takes precedence over the record in the
// file.
OGRFeature* UpdateLayer::GetFeature(GIntBig fid) {
  if (catchUp_) catchUp_();
  const EditedPoint* point = nullptr;
  switch (edits_->StateOf(fid, &point)) {
    case PointEdits::State::kSet:
      return MakeFeature(fid, *point);
    case PointEdits::State::kDeleted:
      return nullptr;
    case PointEdits::State::kUnchanged:
      break;
  }
  return reader_->GetFeature(fid);
}

GIntBig UpdateLayer::GetFeatureCount(int force) {
  if (catchUp_) catchUp_();
  // Changed points and an attribute filter are counted by reading.
  if (edits_->any() || m_poAttrQuery != nullptr) return OGRLayer::GetFeatureCount(force);
  return reader_->GetFeatureCount(force);
}

#if LMK_GDAL_AT_LEAST(3, 11)
OGRErr UpdateLayer::IGetExtent(int geomField, OGREnvelope* extent, bool force) {
  if (catchUp_) catchUp_();
  // An edit can shrink the extent as well as widen it, so the reader's figure no longer serves
  // once there is one.
  if (edits_->any()) return OGRLayer::IGetExtent(geomField, extent, force);
  return reader_->GetExtent(geomField, extent, force);
}
#else
OGRErr UpdateLayer::GetExtent(OGREnvelope* extent, int force) {
  if (catchUp_) catchUp_();
  if (edits_->any()) return OGRLayer::GetExtent(extent, force);
  return reader_->GetExtent(extent, force);
}
#endif

int UpdateLayer::TestCapability(const char* capability) LMK_GDAL_CONST_3_12 {
  if (EQUAL(capability, OLCSequentialWrite) || EQUAL(capability, OLCRandomWrite) ||
      EQUAL(capability, OLCDeleteFeature)) {
    return writable();
  }
  // Once changed, counts and extents come from reading.
  if (EQUAL(capability, OLCFastFeatureCount) || EQUAL(capability, OLCFastGetExtent)) {
    return !edits_->any() && reader_->TestCapability(capability);
  }
  if (EQUAL(capability, OLCRandomRead) || EQUAL(capability, OLCStringsAsUTF8) ||
      EQUAL(capability, OLCIgnoreFields) || EQUAL(capability, OLCFastSpatialFilter)) {
    return reader_->TestCapability(capability);
  }
  return FALSE;
}

// Fetches the point as it stands now, in stored units, without moving the reader. False means it
// is deleted, absent or unreadable, and only the last of these raises an error.
bool UpdateLayer::CurrentPoint(GIntBig fid, EditedPoint* point) {
  const EditedPoint* changed = nullptr;
  switch (edits_->StateOf(fid, &changed)) {
    case PointEdits::State::kSet:
      *point = *changed;
      return true;
    case PointEdits::State::kDeleted:
      return false;
    case PointEdits::State::kUnchanged:
      break;
  }
  // Made at the first edit that needs a record from the file, then kept until Restart.
  if (!locator_) locator_ = std::make_unique<PointLocator>(*locatorSource_, lmk::OverlayKind::kLmk);
  lmk::OverlayPoint found;
  Result<bool> at = locator_->ReadPointAt(fid, &found);
  if (!at.ok()) {
    CPLError(CE_Failure, CPLE_FileIO, "%s: %s at offset %lld", path_.c_str(), at.error().reason.c_str(),
             static_cast<long long>(at.error().offset));
    return false;
  }
  if (!*at) return false;
  point->x = found.x;
  point->y = found.y;
  point->name = std::string(found.name);
  point->second = std::string(found.second);
  point->third = std::string(found.third);
  return true;
}

bool UpdateLayer::ChooseSources(const OGRFeature& feature) {
  // A feature of another definition has fields of its own.
  if (feature.GetDefnRef() != GetLayerDefn()) points_.ForgetSources();
  return points_.ChooseSources(*feature.GetDefnRef());
}

OGRErr UpdateLayer::ICreateFeature(OGRFeature* feature) {
  if (catchUp_) catchUp_();
  if (!writable()) {
    Refuse("add a point");
    return OGRERR_FAILURE;
  }
  try {
    // Each point of a multipoint gets its own FID; the feature takes the
    // first. A feature that gives none is skipped as a new overlay skips
    // it, and keeps no FID.
    GIntBig first = OGRNullFID;
    std::vector<const OGRPoint*> points;
    if (points_.TakeFeature(*feature, &points)) {
      if (!ChooseSources(*feature)) return OGRERR_FAILURE;
      (void)points_.MakePoints(*feature, points, [&](EditedPoint& point) {
        std::int64_t fid = edits_->Add(std::move(point));
        // For a multipoint whose points receive FIDs 500, 501 and 502, the feature is given 500.
        // Any FID the caller had set is overwritten.
        if (first == OGRNullFID) first = fid;
        return true;
      });
    }
    feature->SetFID(first);
    return OGRERR_NONE;
  } catch (const std::bad_alloc&) {
    CPLError(CE_Failure, CPLE_OutOfMemory, "%s: not enough memory for another point", path_.c_str());
    return OGRERR_NOT_ENOUGH_MEMORY;
  }
}

OGRErr UpdateLayer::ISetFeature(OGRFeature* feature) {
  if (catchUp_) catchUp_();
  if (!writable()) {
    Refuse("change a point");
    return OGRERR_FAILURE;
  }
  try {
    EditedPoint point;
    if (feature->GetFID() == OGRNullFID || !CurrentPoint(feature->GetFID(), &point)) {
      return OGRERR_NON_EXISTING_FEATURE;
    }
    // ChangePoint writes into point, so a copy is needed to tell afterwards whether anything
    // differs.
    EditedPoint before = point;
    if (!ChooseSources(*feature)) return OGRERR_FAILURE;
    std::string refusal;
    const long long fid = static_cast<long long>(feature->GetFID());
    if (!points_.ChangePoint(*feature, CPLSPrintf("the feature of FID %lld", fid), &point, &refusal)) {
      CPLError(CE_Failure, CPLE_AppDefined, "%s, feature %lld: %s", path_.c_str(), fid, refusal.c_str());
      return OGRERR_FAILURE;
    }
    // A point given back as it is changes nothing.
    if (point != before) edits_->Set(feature->GetFID(), std::move(point));
    return OGRERR_NONE;
  } catch (const std::bad_alloc&) {
    CPLError(CE_Failure, CPLE_OutOfMemory, "%s: not enough memory for the changed point", path_.c_str());
    return OGRERR_NOT_ENOUGH_MEMORY;
  }
}

OGRErr UpdateLayer::DeleteFeature(GIntBig fid) {
  if (catchUp_) catchUp_();
  if (!writable()) {
    Refuse("delete a point");
    return OGRERR_FAILURE;
  }
  EditedPoint point;
  // Checking first makes a second delete of the same FID report a missing feature.
  if (!CurrentPoint(fid, &point)) return OGRERR_NON_EXISTING_FEATURE;
  edits_->Delete(fid);
  return OGRERR_NONE;
}

OGRErr UpdateLayer::SyncToDisk() {
  // When sync_ is set it replaces the dataset flush altogether, and its result decides the return
  // code.
  if (sync_) return sync_() ? OGRERR_NONE : OGRERR_FAILURE;
  dataset_->FlushCache(false);
  return OGRERR_NONE;
}

}  // namespace lmk::ogr
