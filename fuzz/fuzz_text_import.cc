// The text import of arbitrary bytes: the imported points are exactly those
// that the lines give, in their order, with the count and the box of the
// importer's rule.
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/import/text_importer.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lmk::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lmk;
  using namespace lmk::fuzz;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  ScratchDir dir;
  WriteFile(dir / "in.asc", bytes);
  ImportedPoints imported;
  WorkerPool pool(0);
  FUZZ_CHECK(ImportPoiText(dir / "in.asc", &imported, pool, [](std::string_view) {}), "import failed");
  CategoryFile file = ImportedCategory(imported);
  std::vector<test::TestPoint> expected = ExpectedTextPoints(bytes);
  FUZZ_CHECK(file.points.size() == expected.size(),
             std::to_string(file.points.size()) + " points, expected " + std::to_string(expected.size()));
  std::string diff = test::DiffPointSets(file.points, expected);
  FUZZ_CHECK(file.points == expected, diff.empty() ? "points in another order" : diff);
  FUZZ_CHECK(file.count == static_cast<std::int32_t>(expected.size()), "count");
  FUZZ_CHECK(imported.extended == test::NeedsExtendedRecords(expected), "extended-points flag");
  if (!expected.empty()) {
    FUZZ_CHECK(file.box == ImportBox(expected), test::ToString(file.box) + " expected " +
                                                    test::ToString(ImportBox(expected)));
  }
  return 0;
}
