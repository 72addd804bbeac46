// The GDAL driver's GetFeature with fuzzed FIDs. The input is a head and a
// file: byte 0 says the kind (bit 0: LMQ, else LMK), byte 1 how many FIDs
// follow (at most 32), each 4 bytes little-endian and taken modulo the
// file's length plus 8, less 4, so that they fall near and in the file;
// the rest is the file. GetFeature(fid) must give a feature exactly when
// the driver's reading without filters gives one with that FID, and the
// same one; the library's PointLocator must give a point exactly where
// OpenOverlay's walk of the same bytes does, with the same fields.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cpl_conv.h"
#include "cpl_error.h"
#include "cpl_vsi.h"
#include "gdal_priv.h"
#include "lmk/byte_source.h"
#include "lmk/overlay.h"
#include "lmk/point_locator.h"
#include "ogrsf_frmts.h"

extern "C" void RegisterOGRLMK();

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

struct Feature {
  double x = 0, y = 0;
  std::string name, second, third;
  bool operator==(const Feature&) const = default;
};

Feature Of(OGRFeature* f) {
  Feature out{0, 0, f->GetFieldAsString(0), f->GetFieldAsString(1), f->GetFieldAsString(2)};
  if (const OGRGeometry* g = f->GetGeometryRef()) {
    out.x = g->toPoint()->getX();
    out.y = g->toPoint()->getY();
  }
  return out;
}

struct Point {
  int type;
  std::int32_t x, y;
  std::string name, second, third;
  bool operator==(const Point&) const = default;
};

Point Of(const lmk::OverlayPoint& p) {
  return {p.type, p.x, p.y, std::string(p.name), std::string(p.second), std::string(p.third)};
}

void CheckLocator(const std::string& bytes, lmk::OverlayKind kind, const std::vector<std::int64_t>& fids) {
  lmk::MemorySource source(bytes);
  std::map<std::int64_t, Point> walked;
  for (const lmk::OverlayPoint& p : lmk::OpenOverlay(source, kind)) walked[p.offset] = Of(p);
  lmk::PointLocator locator(source, kind);
  auto check = [&](std::int64_t fid) {
    lmk::OverlayPoint p;
    lmk::Result<bool> found = locator.ReadPointAt(fid, &p);
    if (!found.ok()) Fail("PointLocator failed on memory: " + found.error().reason);
    auto it = walked.find(fid);
    if (*found != (it != walked.end())) Fail("PointLocator and the walk disagree at " + std::to_string(fid));
    if (*found && !(Of(p) == it->second)) Fail("PointLocator's point differs at " + std::to_string(fid));
  };
  for (std::int64_t fid : fids) check(fid);
  for (const auto& [fid, point] : walked) check(fid);
}

void CheckDriver(const std::string& bytes, bool lmq, const std::vector<std::int64_t>& fids) {
  std::string path = lmq ? "/vsimem/lmk_fid/input.lmq" : "/vsimem/lmk_fid/input.lmk";
  VSILFILE* file = VSIFileFromMemBuffer(path.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(bytes.data())),
                                        bytes.size(), FALSE);
  if (!file) Fail("cannot make the memory file");
  (void)VSIFCloseL(file);
  {
    const char* drivers[] = {"LMK", nullptr};
    std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, drivers));
    if (dataset) {
      OGRLayer* layer = dataset->GetLayer(0);
      std::map<GIntBig, Feature> read;
      while (OGRFeature* f = layer->GetNextFeature()) {
        read[f->GetFID()] = Of(f);
        OGRFeature::DestroyFeature(f);
      }
      for (std::int64_t fid : fids) {
        std::unique_ptr<OGRFeature> f(layer->GetFeature(fid));
        auto it = read.find(fid);
        if ((f != nullptr) != (it != read.end())) Fail("GetFeature and the reading disagree at " + std::to_string(fid));
        if (f && !(Of(f.get()) == it->second)) Fail("GetFeature's feature differs at " + std::to_string(fid));
      }
      for (const auto& [fid, feature] : read) {
        std::unique_ptr<OGRFeature> f(layer->GetFeature(fid));
        if (!f || !(Of(f.get()) == feature)) Fail("GetFeature misses the reading's FID " + std::to_string(fid));
      }
    }
  }
  VSIUnlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CPLSetConfigOption("GDAL_DRIVER_PATH", "disable");
  CPLSetErrorHandler(CPLQuietErrorHandler);
  RegisterOGRLMK();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool lmq = (data[0] & 1) != 0;
  std::size_t count = data[1] % 33;
  std::size_t head = 2 + 4 * count;
  if (size < head) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + head), size - head);
  std::vector<std::int64_t> fids;
  const std::uint64_t range = bytes.size() + 8;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = data + 2 + 4 * i;
    std::uint32_t v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    fids.push_back(static_cast<std::int64_t>(v % range) - 4);
  }
  CheckLocator(bytes, lmq ? lmk::OverlayKind::kLmq : lmk::OverlayKind::kLmk, fids);
  CheckDriver(bytes, lmq, fids);
  return 0;
}
