// The dumper's LMK reader on arbitrary bytes: the text file and the result
// are those the conversion rules give for these bytes, byte for byte.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lmk::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lmk::fuzz::CheckDumpOf(data, size, false);
  return 0;
}
