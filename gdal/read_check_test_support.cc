/*
 * Puts the bytes into a /vsimem/ file, opens it with the LMK driver alone and asks the layer one
 * question after another, returning the text of the first answer that does not fit. The yardstick
 * is a list of points walked beforehand from the same bytes with OpenOverlay; later answers are
 * held against the layer's own full reading. One message counter spans the open and the calls
 * after it, since a call may discover damage that changes what later calls answer. The order of
 * the questions therefore matters.
 */
#include "gdal/read_check_test_support.h"

#include <algorithm>
#include <set>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "cpl_error.h"
#include "cpl_vsi.h"
#include "gdal_priv.h"
#include "lmk/byte_source.h"
#include "lmk/lmk_reader.h"
#include "lmk/lmk_record.h"
#include "lmk/overlay.h"
#include "lmk/structure_check.h"
#include "ogrsf_frmts.h"

namespace lmk::ogr::test {

namespace {

struct Point {
  GIntBig fid;
  double x, y;
  std::string name, second, third;
  bool operator==(const Point&) const = default;
  bool operator<(const Point& o) const { return std::tie(fid, x, y) < std::tie(o.fid, o.x, o.y); }
};

// A feature without a geometry gets 0, 0, and a field that is not set reads as an empty string.
Point FromFeature(OGRFeature* f) {
  Point p{f->GetFID(), 0, 0, f->GetFieldAsString(0), f->GetFieldAsString(1), f->GetFieldAsString(2)};
  if (const OGRGeometry* g = f->GetGeometryRef()) {
    p.x = g->toPoint()->getX();
    p.y = g->toPoint()->getY();
  }
  return p;
}

// Counts the failures and warnings reported while it lives, and keeps them
// quiet.
class Messages {
 public:
  Messages() { CPLPushErrorHandlerEx(Handle, this); }
  ~Messages() { CPLPopErrorHandler(); }
  // CPL holds this object's address as the handler's user data, and each push needs exactly one
  // pop, so a copy would break both.
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
  int failures = 0;
  int warnings = 0;

 private:
  static void CPL_STDCALL Handle(CPLErr level, CPLErrorNum, const char*) {
    auto* self = static_cast<Messages*>(CPLGetErrorHandlerUserData());
    if (level == CE_Failure) ++self->failures;
    if (level == CE_Warning) ++self->warnings;
  }
};

std::vector<Point> ReadAll(OGRLayer* layer) {
  std::vector<Point> points;
  layer->ResetReading();
  while (OGRFeature* f = layer->GetNextFeature()) {
    points.push_back(FromFeature(f));
    OGRFeature::DestroyFeature(f);
  }
  return points;
}

// Whether every point lies inside the boxes of its areas: only then can a
// query that passes over areas find all of them.
bool PointsInsideTheirAreas(const std::string& bytes) {
  MemorySource source(bytes);
  CheckReport report = CheckOverlay(&source, CheckLevel::kShape, 1u << 30);
  if (report.error) return false;
  for (const Fault& f : report.faults) {
    if (f.rule < 10 || f.rule == kRulePointInside) return false;
  }
  return true;
}

}  // namespace

std::string CheckReading(const std::string& bytes, bool lmq, const BoundingBox& filter) {
  std::string path = lmq ? "/vsimem/lmk_check/input.lmq" : "/vsimem/lmk_check/input.lmk";
  // FALSE leaves the buffer with the caller: the file reads straight from `bytes`, which must
  // outlive the dataset.
  VSILFILE* file = VSIFileFromMemBuffer(path.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(bytes.data())),
                                        bytes.size(), FALSE);
  if (!file) return "cannot make the memory file";
  (void)VSIFCloseL(file);
  // Declared before the messages and the dataset, so it is destroyed last: on each return the
  // dataset closes first, with messages still kept quiet, and then the file is unlinked.
  struct Unlink {
    std::string path;
    ~Unlink() { VSIUnlink(path.c_str()); }
  } unlink{path};

  // What LmkText's reading gives for the same bytes.
  const OverlayKind kind = lmq ? OverlayKind::kLmq : OverlayKind::kLmk;
  std::vector<Point> walked;
  Error walkFault;
  {
    MemorySource source(bytes);
    OverlayPoints points = OpenOverlay(source, kind);
    for (const OverlayPoint& p : points) walked.push_back({p.offset, p.longitude(), p.latitude(), "", "", ""});
    walkFault = points.error();
  }
  bool headFault = false;
  if (!lmq && !bytes.empty()) {
    MemorySource source(bytes);
    LmkReader reader(&source, LmkReadMode::kLenient);
    LmkRecord first;
    Result<bool> next = reader.Next(&first);
    // Running out of bytes inside a first point record leaves its head whole, so the file must
    // still open; in an area it means that the 21 head bytes are cut. An empty file skips this
    // test and must open.
    headFault = !next.ok() && (next.error().kind != ErrorKind::kEndInRecord || first.type == kLmkArea);
  }

  Messages messages;
  std::unique_ptr<GDALDataset> dataset;
  {
    const char* drivers[] = {"LMK", nullptr};
    dataset.reset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, drivers));
    if (!dataset) {
      if (!headFault) return "the open failed, though the first record's head is whole";
      return messages.failures > 0 ? "" : "the open failed without an error";
    }
    if (headFault) return "the open took a file whose first record's head is broken";
  }
  OGRLayer* layer = dataset->GetLayer(0);
  if (!layer) return "no layer";

  std::vector<Point> all = ReadAll(layer);
  if (messages.failures > 0) return "a failure while reading bytes in memory";
  auto placeOnly = [](std::vector<Point> points) {
    for (Point& p : points) p.name = p.second = p.third = "";
    return points;
  };
  // Places compare exactly and in reading order; the driver's strings are blanked because the walk
  // kept none.
  if (placeOnly(all) != walked) {
    return "the reading gave " + std::to_string(all.size()) + " points, LmkText's reading " +
           std::to_string(walked.size());
  }
  if (walkFault && messages.warnings != 1) return "no warning for a reading that ended at a fault";
  {
    GIntBig count = layer->GetFeatureCount(TRUE);
    if (count != static_cast<GIntBig>(all.size())) return "the forced count differs from the features read";
    // Taken after the forced count, since that count may be the first call to meet damage; the
    // unforced one must then be negative.
    bool damaged = messages.warnings > 0;
    GIntBig quick = layer->GetFeatureCount(FALSE);
    if (damaged != (quick < 0)) return "the unforced count and the warning disagree";
    if (!damaged && quick != count) return "the unforced count differs from the features read";
    if (damaged && layer->TestCapability(OLCFastFeatureCount)) return "a fast count of a damaged file";
    OGREnvelope extent;
    OGREnvelope bounds;
    for (const Point& p : all) bounds.Merge(p.x, p.y);
    // For an undamaged LMK file the extent is found by way of the areas' boxes, so it equals the
    // points' bounds only when the points lie in those boxes. For damaged and LMQ files it comes
    // from a walk over the points.
    if (!all.empty() && (damaged || lmq || PointsInsideTheirAreas(bytes))) {
      // Forced: the points' own bounds, however they were found.
      if (layer->GetExtent(&extent, TRUE) != OGRERR_NONE) return "no extent";
      if (!(extent == bounds)) return "the extent is not the points' bounds";
    }
    OGRErr quickExtent = layer->GetExtent(&extent, FALSE);
    // Read again because an unforced extent, when no root spans the whole file, searches the tree
    // and may meet damage there.
    damaged = messages.warnings > 0;
    if (damaged && quickExtent == OGRERR_NONE) return "an unforced extent of a damaged file";
    if (!damaged && !all.empty() && quickExtent != OGRERR_NONE) return "no extent without force";
  }
  // A feature at exactly the FIDs of the reading, the same one.
  std::set<GIntBig> fids;
  for (const Point& p : all) fids.insert(p.fid);
  // The first points, then a sample: every offset of a few files is looked
  // up in the FID tests; here the mutants are many.
  const std::size_t pointStep = std::max<std::size_t>(1, all.size() / 32);
  // With 320 points the step is 10: indexes 0 to 16 one by one, then 26, 36 and so on to 316.
  for (std::size_t i = 0; i < all.size(); i += i < 16 ? 1 : pointStep) {
    std::unique_ptr<OGRFeature> again(layer->GetFeature(all[i].fid));
    // Compares the strings too, which the check against the walk leaves out.
    if (!again || !(FromFeature(again.get()) == all[i])) {
      return "GetFeature(" + std::to_string(all[i].fid) + ") differs from the reading" +
             (again ? "" : ": no feature");
    }
  }
  // Every offset of the first records, then a sample.
  const GIntBig offsetStep = std::max<GIntBig>(61, static_cast<GIntBig>(bytes.size()) / 48);
  // Starts before the file and runs past its end. For 4800 bytes the step is 100: FIDs -3 to 64
  // one by one, then 164, 264 and so on to 4764.
  for (GIntBig fid = -3; fid < static_cast<GIntBig>(bytes.size()) + 3; fid += fid < 64 ? 1 : offsetStep) {
    if (fids.count(fid)) continue;
    std::unique_ptr<OGRFeature> none(layer->GetFeature(fid));
    if (none) return "GetFeature(" + std::to_string(fid) + ") gave a feature the reading does not";
  }
  if (messages.failures > 0) return "a failure while looking up features";

  // Noted before the filter is set: the filtered reading may itself find damage, but only damage
  // known beforehand makes it flat from its first record.
  const bool damagedBefore = messages.warnings > 0;
  layer->SetSpatialFilterRect(filter.west / 100000.0, filter.south / 100000.0, filter.east / 100000.0,
                              filter.north / 100000.0);
  std::vector<Point> filtered = ReadAll(layer);
  GIntBig filteredCount = layer->GetFeatureCount(TRUE);
  if (messages.failures > 0) return "a failure under the filter";
  layer->SetSpatialFilter(nullptr);
  if (messages.warnings > 1) return "more than one warning for one dataset";
  // The tree is trusted as the format defines it: the filter passes over
  // areas whose boxes miss it, unread, until a record it reads is broken.
  // From there on every reading is flat, and may find points in the areas
  // passed over before.
  if (!lmq && !damagedBefore && !PointsInsideTheirAreas(bytes)) return "";
  if (filteredCount != static_cast<GIntBig>(filtered.size())) return "the filtered count differs from the features read";
  OGREnvelope closed;
  // The same divisions as for the layer's filter, so both boxes have exactly the same edges.
  closed.MinX = filter.west / 100000.0;
  closed.MinY = filter.south / 100000.0;
  closed.MaxX = filter.east / 100000.0;
  closed.MaxY = filter.north / 100000.0;
  std::vector<Point> expected;
  for (const Point& p : all) {
    if (closed.MinX <= p.x && p.x <= closed.MaxX && closed.MinY <= p.y && p.y <= closed.MaxY) expected.push_back(p);
  }
  if (filtered != expected) {
    return "the filter gave " + std::to_string(filtered.size()) + " points, a closed-box filter of all " +
           std::to_string(expected.size());
  }
  return "";
}

}  // namespace lmk::ogr::test
