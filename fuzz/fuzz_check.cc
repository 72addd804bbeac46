// LmkInfo's check of an LMK file on arbitrary bytes: the library's structure
// check at the shape level, with LmkInfo's limit of faults and with a small
// one, gives exactly the faults of the brute-force reference, which reads
// the whole tree first and tests each point against every box above it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "info/check_result.h"
#include "lmk/byte_source.h"
#include "lmk/structure_check.h"
#include "tests/support/brute_force_check.h"

namespace {

void Compare(const std::string& bytes, std::size_t limit) {
  lmk::MemorySource source(bytes);
  const lmk::CheckReport check = lmk::CheckOverlay(&source, lmk::CheckLevel::kShape, limit);
  const std::string got = lmk::test::ReportText(check);
  const std::string expected = lmk::test::ReportText(lmk::test::BruteForceCheck(bytes, limit));
  FUZZ_CHECK(got == expected, "limit " + std::to_string(limit) + ", the check:\n" + got +
                                  "the brute-force check:\n" + expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Compare(bytes, lmk::kMaxKeptFaults);
  Compare(bytes, 1 + size % 5);
  return 0;
}
