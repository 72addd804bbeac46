// The first record of a CSV file: the line that names the columns, how its
// cells are told apart (the delimiter), and whether a file's beginning looks
// like CSV at all rather than POI text.
#ifndef LMK_LIB_IMPORT_CSV_HEADER_H_
#define LMK_LIB_IMPORT_CSV_HEADER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/import/import_options.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// `text` without a UTF-8 byte-order mark in front.
std::string_view SkipByteOrderMark(std::string_view text);

// A line that comes before the header and is no part of the table: empty,
// blanks only, or a ";" comment, as POI text ignores them.
bool IsCsvPreambleLine(std::string_view line);

// The delimiter of a header record: whichever of ',', ';', tab and '|'
// stands most often outside quotes, the earlier in that list on a tie;
// ',' when none does (a table of one column).
char FindCsvDelimiter(std::string_view record);

// The cells of one record (without its line end): quotes taken away, ""
// inside quotes read as one quote.
std::vector<std::string> SplitCsvCells(std::string_view record, char delimiter);

// The length of the record that starts `text`, its line feed included: up
// to the first line feed outside quotes. None when `text` has no such line
// feed.
std::optional<std::size_t> CsvRecordLength(std::string_view text);

// The index of the cell that names the first of `names` the header has.
std::optional<std::size_t> FindColumn(const std::vector<std::string>& cells,
                                      const std::vector<std::string>& names);

// Whether a file that begins with `head` (its first bytes, as much as
// kKindHeadBytes) is CSV: its first line that is no preamble is no POI text
// point, and its cells name a longitude and a latitude column; when
// `options` names either coordinate's columns, the first condition alone
// decides, so that the import can tell the user which column is missing. A
// header that does not end within the head fails.
bool LooksLikeCsv(std::string_view head, const ImportOptions& options);

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_CSV_HEADER_H_
