#include "gdal/read_check_test_support.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "cpl_error.h"
#include "cpl_vsi.h"
#include "gdal_priv.h"
#include "lmk/byte_source.h"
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

Point FromFeature(OGRFeature* f) {
  Point p{f->GetFID(), 0, 0, f->GetFieldAsString(0), f->GetFieldAsString(1), f->GetFieldAsString(2)};
  if (const OGRGeometry* g = f->GetGeometryRef()) {
    p.x = g->toPoint()->getX();
    p.y = g->toPoint()->getY();
  }
  return p;
}

// Counts the failures reported while it lives, and keeps them quiet.
class Failures {
 public:
  Failures() { CPLPushErrorHandlerEx(Handle, this); }
  ~Failures() { CPLPopErrorHandler(); }
  int count = 0;

 private:
  static void CPL_STDCALL Handle(CPLErr level, CPLErrorNum, const char*) {
    if (level == CE_Failure) ++static_cast<Failures*>(CPLGetErrorHandlerUserData())->count;
  }
};

std::vector<Point> ReadAll(OGRLayer* layer, bool* fault) {
  Failures failures;
  std::vector<Point> points;
  layer->ResetReading();
  while (OGRFeature* f = layer->GetNextFeature()) {
    points.push_back(FromFeature(f));
    OGRFeature::DestroyFeature(f);
  }
  *fault = failures.count > 0;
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
  VSILFILE* file = VSIFileFromMemBuffer(path.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(bytes.data())),
                                        bytes.size(), FALSE);
  if (!file) return "cannot make the memory file";
  (void)VSIFCloseL(file);
  struct Unlink {
    std::string path;
    ~Unlink() { VSIUnlink(path.c_str()); }
  } unlink{path};

  std::unique_ptr<GDALDataset> dataset;
  {
    Failures failures;
    const char* drivers[] = {"LMK", nullptr};
    dataset.reset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, drivers));
    if (!dataset) return failures.count > 0 ? "" : "the open failed without an error";
  }
  OGRLayer* layer = dataset->GetLayer(0);
  if (!layer) return "no layer";

  bool fault = false;
  std::vector<Point> all = ReadAll(layer, &fault);
  {
    Failures failures;
    GIntBig count = layer->GetFeatureCount();
    if (fault != (count < 0)) return "the count and the reading disagree about a fault";
    if (!fault && count != static_cast<GIntBig>(all.size())) return "the count differs from the features read";
    OGREnvelope extent;
    if (!fault && !all.empty() && (lmq || PointsInsideTheirAreas(bytes))) {
      // Forced: the points' own bounds, however they were found.
      if (layer->GetExtent(&extent, TRUE) != OGRERR_NONE) return "no extent";
      OGREnvelope bounds;
      for (const Point& p : all) bounds.Merge(p.x, p.y);
      if (!(extent == bounds)) return "the extent is not the points' bounds";
    }
    if (layer->GetExtent(&extent, FALSE) != OGRERR_NONE && !all.empty() && !fault) return "no extent without force";
  }
  for (std::size_t i = 0; i < all.size() && i < 64; ++i) {
    std::unique_ptr<OGRFeature> again(layer->GetFeature(all[i].fid));
    if (!again || !(FromFeature(again.get()) == all[i])) {
      return "GetFeature(" + std::to_string(all[i].fid) + ") differs from the reading" +
             (again ? "" : ": no feature");
    }
  }
  {
    Failures failures;
    for (GIntBig fid : {GIntBig{-5}, GIntBig{1}, GIntBig{7}, static_cast<GIntBig>(bytes.size()) - 1}) {
      std::unique_ptr<OGRFeature> any(layer->GetFeature(fid));
    }
  }

  layer->SetSpatialFilterRect(filter.west / 100000.0, filter.south / 100000.0, filter.east / 100000.0,
                              filter.north / 100000.0);
  bool filteredFault = false;
  std::vector<Point> filtered = ReadAll(layer, &filteredFault);
  {
    Failures failures;
    GIntBig count = layer->GetFeatureCount();
    if (!filteredFault && count != static_cast<GIntBig>(filtered.size())) {
      return "the filtered count differs from the features read";
    }
  }
  layer->SetSpatialFilter(nullptr);
  if (fault) return "";
  if (filteredFault) return "a fault under the filter that the full reading did not meet";
  if (!lmq && !PointsInsideTheirAreas(bytes)) return "";
  OGREnvelope closed;
  closed.MinX = filter.west / 100000.0;
  closed.MinY = filter.south / 100000.0;
  closed.MaxX = filter.east / 100000.0;
  closed.MaxY = filter.north / 100000.0;
  std::vector<Point> expected;
  for (const Point& p : all) {
    if (closed.MinX <= p.x && p.x <= closed.MaxX && closed.MinY <= p.y && p.y <= closed.MaxY) expected.push_back(p);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(filtered.begin(), filtered.end());
  if (filtered != expected) {
    return "the filter gave " + std::to_string(filtered.size()) + " points, a closed-box filter of all " +
           std::to_string(expected.size());
  }
  return "";
}

}  // namespace lmk::ogr::test
