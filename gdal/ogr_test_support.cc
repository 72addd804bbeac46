/*
 * Runs the driver inside the test process and turns its results into plain values that tests can
 * compare. OpenOverlay registers the drivers before it opens a file, and ReadPoints converts a
 * layer's features to LayerPoint. A second path goes through separate programs, one building an
 * overlay from text and one dumping it back, with files in a TempDir carrying the bytes between
 * them.
 */
#include "gdal/ogr_test_support.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "cpl_conv.h"
#include "cpl_vsi.h"
#include "lmk/poi_line.h"

namespace lmk::ogr::test {

void UseDriver() {
  static std::once_flag once;
  // The option has to be set before GDALAllRegister, which looks for plugins as it runs. Later
  // calls do nothing, so OpenOverlay can call this each time.
  std::call_once(once, [] {
    CPLSetConfigOption("GDAL_DRIVER_PATH", "disable");
    RegisterOGRLMK();
    GDALAllRegister();
  });
}

// GDAL keeps a stack of handlers for each thread, so these objects must be destroyed on the thread
// that made them and in reverse order; the pop removes whichever handler is on top.
Messages::Messages() { CPLPushErrorHandlerEx(Handle, this); }
Messages::~Messages() { CPLPopErrorHandler(); }

void CPL_STDCALL Messages::Handle(CPLErr level, CPLErrorNum, const char* text) {
  if (level == CE_Debug) return;
  static_cast<Messages*>(CPLGetErrorHandlerUserData())->messages_.push_back({level, text});
}

std::string Messages::Of(CPLErr level) const {
  std::string joined;
  for (const Message& m : messages_) {
    if (m.level != level) continue;
    if (!joined.empty()) joined += "\n";
    joined += m.text;
  }
  return joined;
}

int Messages::Count(CPLErr level) const {
  int n = 0;
  for (const Message& m : messages_) n += m.level == level;
  return n;
}

MemoryFile::MemoryFile(const std::string& name) : path_("/vsimem/lmk_test/" + name) {}

MemoryFile::MemoryFile(const std::string& name, const std::string& bytes) : MemoryFile(name) {
  VSILFILE* file = VSIFOpenL(path_.c_str(), "wb");
  if (file) {
    (void)VSIFWriteL(bytes.data(), 1, bytes.size(), file);
    (void)VSIFCloseL(file);
  }
}

MemoryFile::~MemoryFile() { VSIUnlink(path_.c_str()); }

bool MemoryFile::Exists() const {
  VSIStatBufL stat;
  return VSIStatL(path_.c_str(), &stat) == 0;
}

std::string MemoryFile::Bytes() const {
  vsi_l_offset length = 0;
  // FALSE leaves the buffer with the memory file system, so the bytes are copied and nothing is
  // freed here.
  GByte* data = VSIGetMemFileBuffer(path_.c_str(), &length, FALSE);
  return data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length))
              : std::string();
}

GDALDataset* OpenOverlay(const std::string& path, const std::vector<std::string>& options) {
  UseDriver();
  const char* drivers[] = {"LMK", nullptr};
  std::vector<const char*> list;
  for (const std::string& o : options) list.push_back(o.c_str());
  list.push_back(nullptr);
  return GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, drivers, list.data());
}

std::vector<LayerPoint> ReadPoints(OGRLayer* layer, double perDegree) {
  std::vector<LayerPoint> points;
  while (OGRFeature* feature = layer->GetNextFeature()) {
    LayerPoint p;
    p.fid = feature->GetFID();
    if (const OGRGeometry* g = feature->GetGeometryRef()) {
      // Rounding undoes the binary error of degrees: a product of 1337770.9999 gives 1337771,
      // where truncation would lose a unit. Without a geometry x and y stay 0.
      p.x = std::llround(g->toPoint()->getX() * perDegree);
      p.y = std::llround(g->toPoint()->getY() * perDegree);
    }
    p.name = feature->GetFieldAsString(0);
    // GetFieldAsString gives an empty string for a null field too, so this flag keeps the two
    // apart.
    p.secondSet = feature->IsFieldSetAndNotNull(1);
    p.second = feature->GetFieldAsString(1);
    p.third = feature->GetFieldAsString(2);
    points.push_back(p);
    OGRFeature::DestroyFeature(feature);
  }
  return points;
}

std::string BuildWithLmkBuild(const std::string& poiText, const lmk::test::TempDir& dir) {
  std::string text = dir / "build.asc";
  std::string overlay = dir / "build.lmk";
  lmk::test::WriteFileBytes(text, poiText);
  // The file names are fixed, so an overlay left by an earlier call with the same directory could
  // otherwise pass for this run's result.
  std::remove(overlay.c_str());
  lmk::test::ProcessResult run =
      lmk::test::RunProcess(lmk::test::LmkBuildPath(), {text, overlay}, dir.path());
  return run.status == 0 ? lmk::test::ReadFileBytes(overlay) : std::string();
}

std::string ExampleOverlay(const lmk::test::TempDir& dir) {
  return BuildWithLmkBuild(lmk::test::ReadFileBytes(lmk::test::SourceDir() + "/examples/pois.asc"), dir);
}

std::vector<lmk::test::TestPoint> DumpWithLmkText(const std::string& overlay,
                                                 const lmk::test::TempDir& dir) {
  std::string input = dir / "dump.lmk";
  std::string text = dir / "dump.asc";
  lmk::test::WriteFileBytes(input, overlay);
  std::remove(text.c_str());
  lmk::test::RunProcess(lmk::test::LmkTextPath(), {input, text}, dir.path());
  std::string dump = lmk::test::ReadFileBytes(text);
  std::vector<lmk::test::TestPoint> points;
  std::size_t start = 0;
  while (start < dump.size()) {
    std::size_t end = dump.find('\n', start);
    // A last line without a line feed runs to the end of the text; start then becomes size + 1,
    // which ends the loop.
    if (end == std::string::npos) end = dump.size();
    std::string line = dump.substr(start, end - start);
    start = end + 1;
    lmk::PoiLine parsed = lmk::ParsePoiLine(line);
    if (!parsed.IsPoint()) continue;
    lmk::test::TestPoint p;
    p.x = static_cast<std::int32_t>(std::llround(parsed.longitude() * 100000.0));
    p.y = static_cast<std::int32_t>(std::llround(parsed.latitude() * 100000.0));
    p.name = parsed.name();
    p.second = parsed.second();
    p.third = parsed.third();
    points.push_back(p);
  }
  return points;
}

std::string CsvField(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // For example, a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace lmk::ogr::test
