// LmkBuild end to end on arbitrary bytes read as an LMQ overlay.
#include <cstdint>
#include <string>

#include "fuzz/build_check.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lmk::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lmk::fuzz::CheckBuild(std::string(reinterpret_cast<const char*>(data), size), true);
  return 0;
}
