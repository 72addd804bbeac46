// The GPX or KML import of arbitrary bytes (the first byte picks: KML when
// odd): either one error line and false, or skipped points in increasing
// order, a count line that counts the imported points, at most one note
// of items left out; and the kind's confirmation of the same bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/import/gpx_importer.h"
#include "lib/import/input_kind.h"
#include "lib/import/kml_importer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lmk::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lmk;
  using namespace lmk::fuzz;
  if (size == 0) return 0;
  bool kml = (data[0] & 1) != 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  InputKind kind = kml ? InputKind::kKml : InputKind::kGpx;
  InputKind confirmed = ConfirmKind(kind, std::string_view(bytes).substr(0, kKindHeadBytes), {});
  FUZZ_CHECK(confirmed == kind || confirmed == InputKind::kPoiText, "confirmed as another kind");

  ScratchDir dir;
  WriteFile(dir / "in.xml", bytes);
  FileReader input;
  FUZZ_CHECK(input.Open(dir / "in.xml"), "open");
  ImportedPoints points;
  WorkerPool pool(0);
  std::vector<std::string> lines;
  auto sink = [&](std::string_view line) { lines.emplace_back(line); };
  bool ok = kml ? ImportKml("in.xml", &input, {}, &points, pool, sink)
                : ImportGpx("in.xml", &input, {}, &points, pool, sink);
  long long lastSkipped = 0;
  std::size_t i = 0;
  for (; i < lines.size() && lines[i].rfind("Skipping point ", 0) == 0; ++i) {
    long long number = std::stoll(lines[i].substr(15));
    FUZZ_CHECK(number > lastSkipped, "skipped points out of order: " + lines[i]);
    lastSkipped = number;
  }
  if (!ok) {
    FUZZ_CHECK(i + 1 == lines.size() && lines[i].rfind("Error, ", 0) == 0 &&
                   lines[i].find(" at line ") != std::string::npos,
               "a failed import ends in one error line");
    return 0;
  }
  FUZZ_CHECK(i < lines.size(), "no count line");
  FUZZ_CHECK(lines[i] == std::to_string(points.bounds.count) + " locations successfully read\n",
             "count line " + lines[i] + " for " + std::to_string(points.bounds.count) + " points");
  ++i;
  if (i < lines.size() && lines[i].rfind("Note: ", 0) == 0 && lines[i].find("without a point") != std::string::npos) {
    ++i;
  }
  // The notes of the conversion into CP1252 may follow.
  for (; i < lines.size(); ++i) {
    FUZZ_CHECK(lines[i].rfind("Note: ", 0) == 0 || lines[i][0] == '\t', "unexpected line " + lines[i]);
  }
  for (std::int32_t p = 0; p < points.bounds.count; ++p) {
    for (std::string_view s : {points.table->Name(p), points.table->SecondString(p), points.table->ThirdString(p)}) {
      FUZZ_CHECK(s.find_first_of("\r\n\t") == std::string_view::npos, "a line break in a string");
    }
  }
  return 0;
}
