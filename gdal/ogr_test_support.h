// Helpers for the driver's tests: the driver registered in this process,
// GDAL's messages collected, files in /vsimem/, and the points of a layer.
#ifndef LMK_GDAL_OGR_TEST_SUPPORT_H_
#define LMK_GDAL_OGR_TEST_SUPPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "cpl_error.h"
#include "gdal_priv.h"
#include "ogrsf_frmts.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

extern "C" void RegisterOGRLMK();

namespace lmk::ogr::test {

// Registers GDAL's own drivers and this one, compiled into the test program;
// plugins from the disk are not loaded.
void UseDriver();

// GDAL's messages while the object lives, instead of standard error.
class Messages {
 public:
  Messages();
  ~Messages();
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;

  struct Message {
    CPLErr level;
    std::string text;
  };
  const std::vector<Message>& all() const { return messages_; }
  // Messages of that level, joined by line feeds.
  std::string Of(CPLErr level) const;
  int Count(CPLErr level) const;

 private:
  static void CPL_STDCALL Handle(CPLErr level, CPLErrorNum, const char* text);
  std::vector<Message> messages_;
};

// A file in GDAL's memory file system, removed when the object goes.
class MemoryFile {
 public:
  MemoryFile(const std::string& name, const std::string& bytes);
  explicit MemoryFile(const std::string& name);  // no file yet
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& path() const { return path_; }
  std::string Bytes() const;  // empty when there is no file
  bool Exists() const;

 private:
  std::string path_;
};

// Opens `path` for reading with this driver alone; null on failure.
GDALDataset* OpenOverlay(const std::string& path, const std::vector<std::string>& options = {});

// A point as the layer gives it, coordinates back in units of `perDegree`.
struct LayerPoint {
  std::int64_t fid = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::string name, second, third;
  bool secondSet = false;
  bool operator==(const LayerPoint&) const = default;
};

// Reads the layer from its current position to its end.
std::vector<LayerPoint> ReadPoints(OGRLayer* layer, double perDegree = 100000.0);

// A small deterministic generator, the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15u + 1) {}
  std::uint64_t Next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return state_ >> 17;
  }
  // Uniform in [0, n); 0 when n is 0.
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }

 private:
  std::uint64_t state_;
};

// The overlay LmkBuild makes from `poiText` (in a directory of `dir`); empty
// when it fails.
std::string BuildWithLmkBuild(const std::string& poiText, const lmk::test::TempDir& dir);

// LmkBuild's overlay of the example that ships with the sources.
std::string ExampleOverlay(const lmk::test::TempDir& dir);

// The points of `overlay` as LmkText dumps them, in file order.
std::vector<lmk::test::TestPoint> DumpWithLmkText(const std::string& overlay,
                                                 const lmk::test::TempDir& dir);

// `s` as one CSV field: between double quotes, each inner quote doubled.
std::string CsvField(const std::string& s);

}  // namespace lmk::ogr::test

#endif  // LMK_GDAL_OGR_TEST_SUPPORT_H_
