// The GDAL driver's reading on arbitrary bytes, read both as an LMK and as an
// LMQ file through /vsimem/: open, count, extent, every feature, features by
// FID and a spatial filter (a box picked from the bytes) answer as one another
// and as a closed-box filter of the full reading (CheckReading). GDAL itself
// is not instrumented; the driver and the library are.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cpl_conv.h"
#include "cpl_error.h"
#include "gdal/read_check_test_support.h"

extern "C" void RegisterOGRLMK();

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CPLSetConfigOption("GDAL_DRIVER_PATH", "disable");
  CPLSetErrorHandler(CPLQuietErrorHandler);
  RegisterOGRLMK();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // FNV-1a of the bytes places a box of 2^k units anywhere on the globe.
  std::uint64_t hash = 14695981039346656037u;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211u;
  std::int32_t side = static_cast<std::int32_t>(1) << (hash % 27);
  std::int32_t west = static_cast<std::int32_t>((hash >> 8) % 36000000) - 18000000;
  std::int32_t south = static_cast<std::int32_t>((hash >> 34) % 18000000) - 9000000;
  lmk::BoundingBox box{west + side, south + side, west, south};
  for (bool lmq : {false, true}) {
    std::string problem = lmk::ogr::test::CheckReading(bytes, lmq, box);
    if (!problem.empty()) {
      std::fprintf(stderr, "%s reading: %s\n", lmq ? "LMQ" : "LMK", problem.c_str());
      std::abort();
    }
  }
  return 0;
}
