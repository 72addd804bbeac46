/*
 * Recognizes and takes apart the header record of a CSV file. LooksLikeCsv runs the steps in
 * order: it drops a byte-order mark, passes over preamble lines, refuses a POI point, measures the
 * record, splits it at the most frequent delimiter and looks for the coordinate columns. ImportCsv
 * uses several of the same helpers on the real header, so a change to one of those affects
 * detection and import alike.
 */
#include "lib/import/csv_header.h"

#include <array>
#include <string>

#include "lib/import/column_aliases.h"
#include "lib/import/input_kind.h"
#include "lib/text/poi_fields.h"

LMK_BEGIN_NAMESPACE

namespace {

int PoiResult(std::string_view line) {
  std::string copy(line);  // the parser cuts its fields in place
  PoiFields fields;
  return ParsePoiFields(copy.data(), &fields);
}

// A record without its line feed and the carriage return before it. A
// record that ends inside quotes (a quote left open to the end of the
// input) keeps them: they are part of its last cell.
std::string_view WithoutLineEnd(std::string_view record) {
  bool quoted = false;
  for (char c : record) quoted ^= c == '"';
  if (quoted) return record;
  if (!record.empty() && record.back() == '\n') record.remove_suffix(1);
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  return record;
}

}  // namespace

std::string_view SkipByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

bool IsCsvPreambleLine(std::string_view line) { return PoiResult(line) == kPoiIgnored; }

// A doubled quote flips `quoted` twice and so leaves it as it was. In a;b;"c,d,e" the commas are
// not counted, and ';' wins by 2 to 0.
char FindCsvDelimiter(std::string_view record) {
  static constexpr std::array<char, 4> kCandidates = {',', ';', '\t', '|'};
  std::array<std::size_t, 4> counts{};
  bool quoted = false;
  for (char c : record) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    for (std::size_t i = 0; i < kCandidates.size(); ++i) {
      if (c == kCandidates[i]) ++counts[i];
    }
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < kCandidates.size(); ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  return kCandidates[best];
}

std::vector<std::string> SplitCsvCells(std::string_view record, char delimiter) {
  record = WithoutLineEnd(record);
  // There is one cell from the start and one more for each delimiter outside quotes, so a,,b gives
  // "a", "" and "b": empty cells keep their place and the indexes stay right.
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < record.size(); ++i) {
    char c = record[i];
    if (c == '"') {
      if (quoted && i + 1 < record.size() && record[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == delimiter && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

std::optional<std::size_t> CsvRecordLength(std::string_view text) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    else if (text[i] == '\n' && !quoted) return i + 1;
  }
  return std::nullopt;
}

std::optional<std::size_t> FindColumn(const std::vector<std::string>& cells,
                                      const std::vector<std::string>& names) {
  // The names form the outer loop so that their order decides, not that of the cells: with the
  // names lon and x, the header x,lon gives 1.
  for (const std::string& name : names) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (NamesColumn(cells[i], name)) return i;
    }
  }
  return std::nullopt;
}

bool LooksLikeCsv(std::string_view head, const ImportOptions& options) {
  std::string_view text = SkipByteOrderMark(head);
  while (!text.empty()) {
    std::size_t feed = text.find('\n');
    std::string_view line = feed == std::string_view::npos ? text : text.substr(0, feed + 1);
    // The test takes the size of `head`, since `text` shrinks on the way. A shorter head is the
    // whole file, whose last line may lack a line feed.
    if (feed == std::string_view::npos && head.size() >= kKindHeadBytes) return false;  // cut by the head
    if (IsCsvPreambleLine(line)) {
      text.remove_prefix(line.size());
      continue;
    }
    if (PoiResult(line) == kPoiPoint) return false;
    // A quoted cell may contain line feeds, so the record is measured from `text` and can be
    // longer than `line`.
    std::optional<std::size_t> length = CsvRecordLength(text);
    if (!length && head.size() >= kKindHeadBytes) return false;
    std::string_view record = length ? text.substr(0, *length) : text;
    if (!options.columns.longitude.empty() || !options.columns.latitude.empty()) return true;
    std::vector<std::string> cells = SplitCsvCells(record, FindCsvDelimiter(WithoutLineEnd(record)));
    return FindColumn(cells, ColumnsToTry(options.columns, PointField::kLongitude)).has_value() &&
           FindColumn(cells, ColumnsToTry(options.columns, PointField::kLatitude)).has_value();
  }
  return false;
}

LMK_END_NAMESPACE
