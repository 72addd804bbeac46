// The CSV import of arbitrary bytes against a plain reading of the same
// bytes: records split one at a time by the header's own splitter, each row
// handed to the point collector. Points, messages and notes must be the
// same, on one thread and on several.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/import/column_aliases.h"
#include "lib/import/csv_header.h"
#include "lib/import/csv_importer.h"
#include "lib/import/input_file.h"
#include "lib/import/point_collector.h"
#include "lib/text/poi_fields.h"

namespace {

using namespace lmk;

// What one reading of the input gives. When ok is false only the output is filled in, and the
// other fields keep their defaults.
struct Outcome {
  bool ok = false;
  std::string output;
  fuzz::CategoryFile points;
  bool extended = false;

  // Leaves out ok and output, which the caller compares apart so that a failure tells which of
  // them differs.
  bool SamePoints(const Outcome& o) const {
    return points.points == o.points.points && points.count == o.points.count && points.box == o.points.box &&
           extended == o.extended;
  }
};

// True for an empty text as well.
bool Blank(std::string_view text) {
  for (char c : text) {
    if (!IsPoiSpace(c)) return false;
  }
  return true;
}

// The reference reading: skips the byte-order mark and the preamble, finds the columns from the
// header record, then passes the rows one by one to a PointCollector. It returns early, with ok
// false and one message, when a coordinate column is missing.
Outcome Plainly(std::string_view text, const ImportOptions& options) {
  Outcome r;
  auto sink = [&](std::string_view line) { r.output += line; };
  text = SkipByteOrderMark(text);
  while (!text.empty()) {
    std::size_t feed = text.find('\n');
    std::string_view line = feed == std::string_view::npos ? text : text.substr(0, feed + 1);
    if (!IsCsvPreambleLine(line)) break;
    text.remove_prefix(line.size());
  }
  // Takes the next record off the front of text. Where no length is found the record is all the
  // rest, so an unended last record is still read.
  auto nextRecord = [&] {
    std::optional<std::size_t> length = CsvRecordLength(text);
    std::string_view record = text.substr(0, length.value_or(text.size()));
    text.remove_prefix(record.size());
    return record;
  };
  std::string_view header = nextRecord();
  char delimiter = FindCsvDelimiter(header);
  std::vector<std::string> cells = SplitCsvCells(header, delimiter);
  std::size_t columns[2];
  for (int c = 0; c < 2; ++c) {
    // Longitude is looked up first, so a header lacking both columns gives only the message about
    // longitude.
    std::vector<std::string> names = ColumnsToTry(options.columns, c == 0 ? PointField::kLongitude : PointField::kLatitude);
    std::optional<std::size_t> found = FindColumn(cells, names);
    if (!found) {
      std::string joined;
      for (const std::string& cell : cells) joined += (joined.empty() ? "" : ", ") + cell;
      SendLine(sink, "Error, no column %s (found: %s)\n", names.front().c_str(), joined.c_str());
      return r;
    }
    columns[c] = *found;
  }
  // For each string field, the matching columns in order of preference: by name tried first, then
  // by position. If the names tried are A then B, each matching only itself, the header B,A,A
  // gives 1, 2, 0.
  std::vector<std::size_t> strings[3];
  const PointField kStrings[3] = {PointField::kName, PointField::kSecond, PointField::kThird};
  for (int f = 0; f < 3; ++f) {
    for (const std::string& name : ColumnsToTry(options.columns, kStrings[f])) {
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (NamesColumn(cells[i], name)) strings[f].push_back(i);
      }
    }
  }
  ImportedPoints points;
  PointCollector collector("row", options.input.value_or(TextEncoding{true}), options.overlay, &points, sink);
  // The header counts as row 1, so the first record after it is row 2. Blank rows are counted
  // though skipped; preamble lines are not counted.
  std::int64_t row = 1;
  while (!text.empty()) {
    std::vector<std::string> row_cells = SplitCsvCells(nextRecord(), delimiter);
    ++row;
    bool blank = true;
    for (const std::string& cell : row_cells) blank = blank && Blank(cell);
    if (blank) continue;
    // With another delimiter a coordinate may hold a decimal comma: 12,5 becomes 12.5. Only the
    // two coordinate cells are changed, so commas in names stay.
    if (delimiter != ',') {
      for (std::size_t c : columns) {
        if (c < row_cells.size()) {
          for (char& b : row_cells[c]) b = b == ',' ? '.' : b;
        }
      }
    }
    // A row too short for a column leaves that field as it was made, and still goes to the
    // collector. The strings are views into row_cells, which must therefore outlive the call to
    // Add.
    FoundPoint point;
    if (columns[0] < row_cells.size()) point.longitude = row_cells[columns[0]];
    if (columns[1] < row_cells.size()) point.latitude = row_cells[columns[1]];
    std::string_view* given[3] = {&point.name, &point.second, &point.third};
    for (int f = 0; f < 3; ++f) {
      // The first cell that is not blank wins: with columns 1, 2, 0 and cell 1 blank, cell 2 is
      // taken.
      for (std::size_t i : strings[f]) {
        if (i < row_cells.size() && !Blank(row_cells[i])) {
          *given[f] = row_cells[i];
          break;
        }
      }
    }
    collector.Add(row, point);
  }
  collector.Finish();
  r.ok = true;
  r.points = fuzz::ImportedCategory(points);
  r.extended = points.extended;
  return r;
}

// The importer under test, run on a file. After a failed import the points are not copied, which
// matches Plainly's early return and keeps SamePoints meaningful.
Outcome Imported(const std::string& path, const ImportOptions& options, int threads) {
  Outcome r;
  FileReader input(kInputReaderBuffer);
  FUZZ_CHECK(input.Open(path), "open");
  ImportedPoints points;
  WorkerPool pool(threads);
  r.ok = ImportCsv(path, &input, options, &points, pool, [&](std::string_view line) { r.output += line; });
  if (r.ok) {
    r.points = fuzz::ImportedCategory(points);
    r.extended = points.extended;
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lmk::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lmk::fuzz;
  // Without a first byte there are no options to read, and size - 1 below would wrap round.
  if (size == 0) return 0;
  // The first byte chooses the encodings.
  ImportOptions options;
  // The two bits act independently: 0 leaves both encodings unset, 3 sets both, and the higher
  // bits change nothing.
  if (data[0] & 1) options.input = TextEncoding{false, CodePage::kCp1252};
  if (data[0] & 2) options.overlay = TextEncoding{true};
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  ScratchDir dir;
  WriteFile(dir / "in.csv", bytes);
  Outcome expected = Plainly(bytes, options);
  Outcome one = Imported(dir / "in.csv", options, 1);
  FUZZ_CHECK(one.ok == expected.ok, "import's result");
  FUZZ_CHECK(one.output == expected.output, "messages: " + one.output + " expected " + expected.output);
  FUZZ_CHECK(one.SamePoints(expected), "points");
  // Compared with the run on one thread, which has already matched the reference, so a difference
  // here comes from the number of threads.
  Outcome four = Imported(dir / "in.csv", options, 4);
  FUZZ_CHECK(four.output == one.output && four.SamePoints(one), "threads");
  return 0;
}
