// LmkInfo's whole read path on arbitrary bytes: the summary, the check, the
// JSON, the points of a box and the picture, of the bytes as an LMK file
// and as an LMQ file (the first input byte chooses). Beyond never failing:
// an overlay that the tests' own checker finds in LmkBuild's shape is sound
// for LmkInfo with the checker's figures, the box of the whole 32-bit
// plane gives every point of a sound file, and each point of any LMK file
// once, in file order.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "info/box_points.h"
#include "info/info_driver.h"
#include "info/overlay_summary.h"
#include "lmk/byte_source.h"

namespace {

void Inspect(const std::string& bytes, bool lmq) {
  lmk::MemorySource source(bytes);
  lmk::InfoOptions options;
  options.file = lmq ? "fuzz.lmq" : "fuzz.lmk";
  options.check = true;
  options.svgPath = "fuzz.svg";
  std::string out, err, svg;
  auto toOut = [&](std::string_view s) { out += s; };
  auto toErr = [&](std::string_view s) { err += s; };
  int status = lmk::InspectOverlay(&source, options, toOut, toErr, &svg);
  FUZZ_CHECK(status == 0 || status == 1 || status == 3, "status " + std::to_string(status));
  FUZZ_CHECK(svg.rfind("<?xml", 0) == 0 && svg.size() > 7 && svg.compare(svg.size() - 7, 7, "</svg>\n") == 0,
             "a whole SVG document");
  FUZZ_CHECK(err.empty() || status == 1, "error lines only with status 1:\n" + err);

  // The same with JSON and the points of the widest box.
  options.json = true;
  options.points = true;
  options.box = lmk::UnitBox{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  std::string json, jsonErr;
  int jsonStatus = lmk::InspectOverlay(&source, options, [&](std::string_view s) { json += s; },
                                       [&](std::string_view s) { jsonErr += s; }, nullptr);
  FUZZ_CHECK(jsonStatus == status, "the same status with --json");
  FUZZ_CHECK(json.size() > 2 && json.front() == '{' && json.compare(json.size() - 2, 2, "}\n") == 0, "one object");

  lmk::OverlaySummary summary = lmk::SummarizeOverlay(&source, lmq);
  if (!lmq) {
    // However the file is damaged, each point comes once, in file order,
    // also where a second, lenient reading follows the strict one.
    std::int64_t last = -1;
    // Whatever fault ends it: the points before it are what is checked.
    (void)lmk::VisitPointsInBox(&source, false, options.box, [&](const lmk::BoxPoint& p) {
      FUZZ_CHECK(p.record->offset > last, "points in file order, each once");
      last = p.record->offset;
    });
  }
  if (status == 0) {
    std::uint64_t inBox = 0;
    lmk::Error e = lmk::VisitPointsInBox(&source, lmq, options.box, [&](const lmk::BoxPoint&) { ++inBox; });
    FUZZ_CHECK(!e && !summary.error, "a sound file reads whole");
    FUZZ_CHECK(inBox == summary.points, "the widest box holds every point: " + std::to_string(inBox) + " of " +
                                            std::to_string(summary.points));
  }
  if (lmq) return;
  for (int type : {2, 3}) {
    lmk::test::LmkCheckResult c = lmk::test::CheckLmkFile(bytes, type);
    if (!c.ok) continue;
    FUZZ_CHECK(status == 0, "the tests' checker finds LmkBuild's shape, LmkInfo a fault:\n" + out);
    FUZZ_CHECK(summary.points == c.points.size() && summary.areaRecords == static_cast<std::uint64_t>(c.areaCount) &&
                   summary.depth == c.maxDepth && summary.leaves == static_cast<std::uint64_t>(c.leafCount) &&
                   summary.largestLeaf == static_cast<std::uint64_t>(c.largestLeaf),
               "the figures of the tests' checker:\n" + out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Inspect(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), (data[0] & 1) != 0);
  return 0;
}
