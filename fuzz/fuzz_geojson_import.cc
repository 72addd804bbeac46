// The GeoJSON import of arbitrary bytes: it ends with either one error line
// naming a line of the input, or the count line, which counts the points
// imported; skipped points are numbered in increasing order, every point
// lies inside the world, and a byte-order mark in front changes nothing.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "lib/import/geojson_importer.h"
#include "fuzz/fuzz_support.h"

namespace {

// The result of one import, with one entry in lines for each call of the message sink.
struct Run {
  bool ok;
  std::vector<std::string> lines;
  lmk::fuzz::CategoryFile file;
};

// Each call has its own scratch directory. The importer is told the bare file name, not the path,
// so a message quoting it reads the same in both runs compared below.
Run Import(const std::string& bytes) {
  using namespace lmk;
  fuzz::ScratchDir dir;
  fuzz::WriteFile(dir / "in.geojson", bytes);
  FileReader input;
  FUZZ_CHECK(input.Open(dir / "in.geojson"), "open");
  ImportedPoints imported;
  WorkerPool pool(0);
  Run run;
  run.ok = ImportGeoJson("in.geojson", &input, ImportOptions{}, &imported, pool,
                         [&](std::string_view line) { run.lines.emplace_back(line); });
  run.file = fuzz::ImportedCategory(imported);
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lmk::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  Run run = Import(bytes);
  if (!run.ok) {
    FUZZ_CHECK(!run.lines.empty(), "no error line");
    const std::string& last = run.lines.back();
    int line = 0;
    FUZZ_CHECK(last.rfind("Error, ", 0) == 0, "last line is no error: " + last);
    // The last occurrence is the one read, whatever the message holds before it.
    std::size_t at = last.rfind(" at line ");
    FUZZ_CHECK(at != std::string::npos && std::sscanf(last.c_str() + at, " at line %d", &line) == 1,
               "no line in: " + last);
    std::size_t feeds = 0;
    for (char c : bytes) feeds += c == '\n';
    FUZZ_CHECK(line >= 1 && static_cast<std::size_t>(line) <= feeds + 1, "line out of the input: " + last);
  } else {
    // A count of -1 means no count line has come yet, so a skipped point reported after it fails.
    // Numbers must start at 1 or more and rise strictly; a repeat fails.
    long long counted = -1, previous = 0;
    for (const std::string& line : run.lines) {
      long long number = 0;
      if (std::sscanf(line.c_str(), "Skipping point %lld:", &number) == 1) {
        FUZZ_CHECK(counted < 0 && number > previous, "skipped points out of order: " + line);
        previous = number;
      } else if (std::sscanf(line.c_str(), "%lld locations successfully read", &counted) == 1) {
        FUZZ_CHECK(counted == static_cast<long long>(run.file.points.size()), "count line: " + line);
      }
    }
    FUZZ_CHECK(counted >= 0, "no count line");
    FUZZ_CHECK(run.file.count == static_cast<std::int32_t>(run.file.points.size()), "count");
    // The limits themselves are outside: an x of 17999999 passes, 18000000 fails.
    for (const auto& p : run.file.points) {
      FUZZ_CHECK(p.x > -18000000 && p.x < 18000000 && p.y > -9000000 && p.y < 9000000, "point outside the world");
    }
  }
  // An input that already starts with the mark would get a second one, which is a different case.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return 0;
  Run marked = Import("\xEF\xBB\xBF" + bytes);
  // The mark adds no line feed, so even the line numbers in error messages must stay the same.
  FUZZ_CHECK(marked.ok == run.ok && marked.lines == run.lines, "a byte-order mark changed the messages");
  FUZZ_CHECK(marked.file.points == run.file.points, "a byte-order mark changed the points");
  return 0;
}
