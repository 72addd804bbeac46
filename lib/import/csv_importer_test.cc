/*
 * Checks the CSV import end to end: bytes are written to a temporary file, imported on a worker
 * pool, and both the points and the messages are compared with exact expected strings. ImportBytes
 * runs that path, and EntriesOf wraps it for tests that care only about the points. Points are
 * compared in serialized form, as category entries followed by a 20-byte trailer holding the count
 * and box. The larger tests build their input in a loop and check it against the POI text importer
 * or against runs with other thread counts. The header tests at the end work on strings alone,
 * without a file.
 */
#include "lib/import/csv_importer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "lib/import/column_aliases.h"
#include "lib/import/csv_header.h"
#include "lib/import/input_file.h"
#include "lib/import/input_kind.h"
#include "lib/import/text_importer.h"
#include "tests/support/table_fixture.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::Le32;
using test::TempDir;
using test::WriteFileBytes;

// What one import left behind. After a failed import `entries` is still filled in, so a test can
// check that no point was stored.
struct Imported {
  bool ok;
  std::string output;
  std::string entries;  // the points as category entries, then the count and box
};

// Runs one import in a directory of its own. The default of three threads means that even the
// small cases go through a pool with several workers.
Imported ImportBytes(const std::string& bytes, const ImportOptions& options = {}, int threads = 3,
                     const char* file = "in.csv") {
  TempDir dir;
  WriteFileBytes(dir / file, bytes);
  FileReader input(kInputReaderBuffer);
  EXPECT_TRUE(input.Open(dir / file));
  ImportedPoints points;
  WorkerPool pool(threads);
  std::string output;
  // The sink appends without a lock and adds no separator, so it relies on ImportCsv calling it
  // from one thread at a time, with line ends already in the text.
  bool ok = ImportCsv(dir / file, &input, options, &points, pool, [&](std::string_view line) { output += line; });
  return {ok, output, test::CategoryEntries(*points.table) + test::CategoryTrailer(points.bounds)};
}

std::string EntriesOf(const std::string& csv, const ImportOptions& options = {}) {
  Imported r = ImportBytes(csv, options);
  EXPECT_TRUE(r.ok) << r.output;
  // Cuts off the 20 bytes of count and box, leaving a string that can be compared with
  // concatenated CategoryEntry results.
  return r.entries.substr(0, r.entries.size() - 20);
}

ImportOptions Cp1252Input() {
  ImportOptions options;
  options.input = TextEncoding{false, CodePage::kCp1252};
  return options;
}

// Each case gives the whole file, the exact messages and the exact points. CategoryEntry takes
// longitude first, in units of 1/100000 degree: the cells 52,25 and 4,5 under Lat and Lon become
// 450000, 5225000. In the preamble case 1:30:36 is 1 + 30/60 + 36/3600 = 1.51, so 151000, and
// -0.000005 is half a unit and rounds away from zero to -1.
TEST(CsvImporter, RowsGivePointsAndMessages) {
  struct Case {
    const char* what;
    std::string csv;
    ImportOptions options;
    // All message lines joined, so their order and the row numbers count too. The header is row 1
    // wherever it stands in the file: after two preamble lines, the first data line is still row
    // 2.
    std::string output;
    std::string entries;
  };
  const Case cases[] = {
      {"a European spreadsheet: CP1252, semicolons, decimal commas, latitude first",
       "Name;Lat;Lon;Description\r\n\"Caf\xE9 M\xFCller\";52,25;4,5;\"Stra\xDF" "e 1\"\r\nx;-0,5;-1,25;\r\n",
       Cp1252Input(), "2 locations successfully read\n",
       test::CategoryEntry(450000, 5225000, "Caf\xE9 M\xFCller", "Stra\xDF" "e 1") + test::CategoryEntry(-125000, -50000, "x")},
      {"quotes doubled inside quotes and line ends inside quotes, one row each",
       "lon,lat,name,description\n1,2,\"say \"\"hi\"\"\",\"two\r\nlines\"\n5,,\"bad\nrow\"\n3,4,x,\n",
       {}, "Skipping row 3: no latitude\n2 locations successfully read\n",
       test::CategoryEntry(100000, 200000, "say \"hi\"", "two  lines") + test::CategoryEntry(300000, 400000, "x")},
      {"byte-order mark, tabs, aliases in any case",
       "\xEF\xBB\xBF" "Y\tX\tLabel\tPhone\n2\t1\tA\t555\n", {}, "1 locations successfully read\n",
       test::CategoryEntry(100000, 200000, "A", "", "555")},
      {"a row with too few cells misses the rest",
       "lon,lat,name\n1\n1,2\n", {}, "Skipping row 2: no latitude\n1 locations successfully read\n",
       test::CategoryEntry(100000, 200000, "")},
      {"an empty name gives way to the title; blanks do not count as a name",
       "lon,lat,name,title\n1,2,,T\n1,2,  ,U\n1,2,N,T\n", {}, "3 locations successfully read\n",
       test::CategoryEntry(100000, 200000, "T") + test::CategoryEntry(100000, 200000, "U") + test::CategoryEntry(100000, 200000, "N")},
      {"blank rows are passed over silently but keep their numbers",
       "lon,lat\n\n1,2\n , \nx,2\n\n", {}, "Skipping row 5: invalid coordinates\n1 locations successfully read\n",
       test::CategoryEntry(100000, 200000, "")},
      {"preamble lines before the header are not rows",
       "; made by hand\n\nlon,lat\n200,1\n1,95\n1:30:36,-0.000005\n", {},
       "Skipping row 2: invalid coordinates\nSkipping row 3: invalid coordinates\n"
       "1 locations successfully read\n",
       test::CategoryEntry(151000, -1, "")},
      {"a decimal comma is no number when commas delimit",
       "lon,lat\n\"4,5\",1\n", {}, "Skipping row 2: invalid coordinates\n0 locations successfully read\n", ""},
      {"a missing longitude cell",
       "lat|lon|name\n1||x\n", {}, "Skipping row 2: no longitude\n0 locations successfully read\n", ""},
      {"UTF-8 by default, turned into CP1252 with a note",
       "name,lon,lat\n\xC5\x81\xC3\xB3" "d\xC5\xBA,1,2\nCaf\xE9,1,2\n", {},
       "2 locations successfully read\nNote: 1 strings changed to fit CP1252\n"
       "\trow 2: \"\xC5\x81\xC3\xB3" "d\xC5\xBA\" -> \"L\xC3\xB3" "dz\"\n"
       "Note: 1 bytes were not UTF-8 and were read as CP1252\n",
       test::CategoryEntry(100000, 200000, "L\xF3" "dz") + test::CategoryEntry(100000, 200000, "Caf\xE9")},
      {"a quote left open runs to the end as one row",
       "lon,lat,name\n1,2,\"open\n3,4,x\n", {}, "1 locations successfully read\n",
       test::CategoryEntry(100000, 200000, "open 3,4,x")},
  };
  for (const Case& c : cases) {
    Imported r = ImportBytes(c.csv, c.options);
    EXPECT_TRUE(r.ok) << c.what;
    EXPECT_EQ(c.output, r.output) << c.what;
    // The trailer is left out here; SamePointsAsPoiText compares it along with the entries.
    EXPECT_EQ(c.entries, r.entries.substr(0, r.entries.size() - 20)) << c.what;
  }
}

// Pairs the longitude aliases with the latitude aliases, then tries each alias of the three
// strings, so an alias added to two fields by mistake would show up here.
TEST(CsvImporter, EveryAliasNamesItsColumn) {
  for (std::string_view lon : ColumnAliases(PointField::kLongitude)) {
    for (std::string_view lat : ColumnAliases(PointField::kLatitude)) {
      // This pair is already read, as Y and X, by the byte-order mark case above.
      if (lon == "x" && lat == "y") continue;
      // Builds a header such as " Lat ;lon": latitude first, with blanks around its name and a
      // capital letter. The row "2;1" must then give longitude 1 and latitude 2, which shows that
      // names are trimmed, matched in any case and not taken by position.
      std::string header(1, ' ');
      header.append(lat).append(" ;").append(lon).append("\n");
      // Index 1 is the alias's first letter, after the leading blank. The arithmetic holds only
      // while latitude aliases begin with a lower-case ASCII letter.
      header[1] = static_cast<char>(header[1] - 'a' + 'A');
      EXPECT_EQ(test::CategoryEntry(100000, 200000, ""), EntriesOf(header + "2;1\n")) << header;
    }
  }
  // In the order of CategoryEntry's string arguments, so that index f picks the same field in
  // both.
  const PointField strings[] = {PointField::kName, PointField::kSecond, PointField::kThird};
  for (int f = 0; f < 3; ++f) {
    for (std::string_view alias : ColumnAliases(strings[f])) {
      // Only the string the alias names is set; the other two must stay empty.
      std::string expected[3];
      expected[f] = "s";
      EXPECT_EQ(test::CategoryEntry(100000, 200000, expected[0], expected[1], expected[2]),
                EntriesOf("lon,lat," + std::string(alias) + "\n1,2,s\n"))
          << alias;
    }
  }
}

TEST(CsvImporter, ColumnsTheUserNames) {
  ImportOptions options;
  options.columns.latitude = {"breite", "b"};
  // The user's list replaces the aliases: the header has "lat", yet the import fails, and the
  // message gives the first name of the list. The quoted cell shows that a delimiter inside quotes
  // does not split a column name.
  Imported missing = ImportBytes("lon,lat,\"na,me\"\n1,2,x\n", options);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ("Error, no column breite (found: lon, lat, na,me)\n", missing.output);
  // With no points there are no entries, and the trailer is all zero bytes.
  EXPECT_EQ(std::string(20, '\0'), missing.entries);

  // The first listed column the header has gives the coordinate, even where
  // its cell is empty; strings take the first listed column with a value.
  options.columns.name = {"ort", "lon"};
  options.columns.latitude = {"b", "lat"};
  Imported given = ImportBytes("lon,lat,b,ort\n1,2,3,\n1,2,,\n", options);
  EXPECT_EQ("Skipping row 3: no latitude\n1 locations successfully read\n", given.output);
  // Row 2 takes its latitude from b, 3, not from lat, 2. Its ort cell is empty, so the name falls
  // to the next listed column, lon, whose text is "1"; one column may serve as both coordinate and
  // string.
  EXPECT_EQ(test::CategoryEntry(100000, 300000, "1"), given.entries.substr(0, given.entries.size() - 20));

  // Both coordinates are missing here, but only the longitude is reported.
  Imported noAlias = ImportBytes("a,b\n1,2\n");
  EXPECT_FALSE(noAlias.ok);
  EXPECT_EQ("Error, no column lon (found: a, b)\n", noAlias.output);
}

TEST(CsvImporter, SamePointsAsPoiText) {
  std::string asc, csv = "lon;lat;name;second;third\r\n";
  for (int i = 0; i < 500; ++i) {
    char lon[32], lat[32], name[16], second[16] = "";
    // Whole degrees run from -179 to 178, and below from -89 to 88, so no fraction can push a
    // point out of range. For i = 1 this gives -136.1 and -24.31.
    std::snprintf(lon, sizeof lon, "%d.%d", -179 + (i * 7919) % 358, i % 100000);
    std::snprintf(lat, sizeof lat, "%d.%d", -89 + (i * 104729) % 178, (i * 31) % 1000);
    std::snprintf(name, sizeof name, "P%d", i);
    if (i % 3 == 0) std::snprintf(second, sizeof second, "s%d", i);
    asc.append(lon).append(", ").append(lat).append(", \"").append(name).append("\", \"").append(second);
    asc.append("\", \"t\"\n");
    // The CSV has decimal commas where the POI text has points, so equal results also prove the
    // commas are read. Every number was printed with a '.', so find always succeeds.
    std::string lonComma(lon), latComma(lat);
    lonComma[lonComma.find('.')] = ',';
    latComma[latComma.find('.')] = ',';
    csv.append(lonComma).append(";").append(latComma).append(";").append(name).append(";\"").append(second);
    csv.append("\";t\r\n");
  }
  TempDir dir;
  WriteFileBytes(dir / "in.asc", asc);
  ImportedPoints fromText;
  WorkerPool pool(2);
  ASSERT_TRUE(ImportPoiText(dir / "in.asc", &fromText, pool, [](std::string_view) {}));
  Imported fromCsv = ImportBytes(csv, Cp1252Input());
  EXPECT_EQ("500 locations successfully read\n", fromCsv.output);
  // Compared with the trailer on, so the count and box must agree as well.
  EXPECT_EQ(test::CategoryEntries(*fromText.table) + test::CategoryTrailer(fromText.bounds), fromCsv.entries);
}

// Records with line ends inside quotes throughout, over many chunks: a
// chunk begins inside quotes as often as not.
TEST(CsvImporter, QuotedLineEndsAcrossChunksOnAnyNumberOfThreads) {
  std::string csv = "name,lon,lat,note\n";
  std::string expected;
  int rows = 0, good = 0;
  std::string messages;
  for (int i = 0; csv.size() < (5u << 20); ++i) {
    // The varying run of n's changes the record length, so chunk boundaries fall at different
    // places within the records.
    std::string note = "line\n\"\"" + std::string(static_cast<std::size_t>(i % 300), 'n') + "\"\"\nend";
    std::string name = i % 1000 == 7 ? "\xC5\x81" "a" : "p" + std::to_string(i);
    ++rows;
    if (i % 997 == 5) {
      csv += "\"" + name + "\",,1,\"" + note + "\"\n";
      // `rows` already counts this row, and the header adds one: i = 5 is reported as row 7.
      messages += "Skipping row " + std::to_string(rows + 1) + ": no longitude\n";
      continue;
    }
    csv += "\"" + name + "\"," + std::to_string(i % 170) + ".5,1,\"" + note + "\"\r\n";
    std::string stored = i % 1000 == 7 ? "La" : name;
    // In the stored note each line feed has become a space and each doubled quote a single one.
    std::string storedNote = "line \"" + std::string(static_cast<std::size_t>(i % 300), 'n') + "\" end";
    expected += test::CategoryEntry((i % 170) * 100000 + 50000, 100000, stored, storedNote);
    ++good;
  }
  // The one-thread run is checked against the expected strings and then serves as the reference
  // for eight threads, messages included.
  Imported one = ImportBytes(csv, {}, 1);
  Imported eight = ImportBytes(csv, {}, 8);
  ASSERT_TRUE(one.ok);
  // Compared as a whole: a difference would print megabytes.
  EXPECT_TRUE(expected == one.entries.substr(0, one.entries.size() - 20));
  EXPECT_EQ(messages + std::to_string(good) + " locations successfully read\n",
            one.output.substr(0, one.output.find("Note")));
  // The first converted name is at i = 7, which is row 9 counting the header.
  EXPECT_NE(std::string::npos, one.output.find("\trow 9: \"\xC5\x81" "a\" -> \"La\"\n"));
  EXPECT_EQ(one.output, eight.output);
  EXPECT_TRUE(one.entries == eight.entries);
}

// A record longer than several chunks, its line ends inside quotes, is one
// row however the chunks fall; so is one whose quote never closes.
TEST(CsvImporter, RecordsLongerThanAChunk) {
  // At least 2.5 MiB. Its quotes are all doubled, so none of them closes the cell it is put in.
  std::string huge;
  while (huge.size() < (5u << 19)) huge += "text\nof a \"\"long\"\" cell\r\n";
  std::string csv = "lon,lat,name\n1,1,a\n2,2,\"" + huge + "\"\n3,3,c\n4,4,\"open" + huge;
  for (int threads : {1, 8}) {
    Imported r = ImportBytes(csv, {}, threads);
    // Rows 3 and 5 are each one record, refused for their length. Had a line end inside them
    // counted as a row, "3,3,c" would be lost or the last number would be far higher.
    EXPECT_EQ("Skipping row 3: point too long for an overlay record\n"
              "Skipping row 5: point too long for an overlay record\n2 locations successfully read\n",
              r.output);
    EXPECT_EQ(test::CategoryEntry(100000, 100000, "a") + test::CategoryEntry(300000, 300000, "c"), r.entries.substr(0, r.entries.size() - 20));
  }
}

// ConfirmKind gets CSV as the presumed kind and keeps it or falls back to POI text. The first
// record decides: a header further down does not count, and a header whose quote is still open
// when the head ends is not accepted, while one cut short by the end of a small file is.
TEST(CsvHeader, ConfirmsCsvByItsHeader) {
  ImportOptions lat;
  lat.columns.latitude = {"b"};
  struct Case {
    std::string head;
    ImportOptions options;
    InputKind kind;
  };
  const Case cases[] = {
      {"lon,lat,name\n1,2,x\n", {}, InputKind::kCsv},
      {"\xEF\xBB\xBF; from a phone\n\n  \"Latitude\";\"Longitude\"\r\n", {}, InputKind::kCsv},
      {"x\ty", {}, InputKind::kCsv},
      {"name,city\n1,2\n", {}, InputKind::kPoiText},
      {"lon,name\n", {}, InputKind::kPoiText},
      {"1.5, 2.5, \"lon lat\"\nlon,lat\n", {}, InputKind::kPoiText},
      {"a,b,c\n", lat, InputKind::kCsv},
      {"1 2 x\n", lat, InputKind::kPoiText},
      {"", {}, InputKind::kPoiText},
      {"lon,lat,\"" + std::string(kKindHeadBytes, 'a'), {}, InputKind::kPoiText},
      {"lon,lat,\"a\nb\",c\n" + std::string(kKindHeadBytes, 'a'), {}, InputKind::kCsv},
  };
  for (const Case& c : cases) {
    // Cuts the text to the kKindHeadBytes limit, which the last two cases exceed on purpose.
    std::string_view head = std::string_view(c.head).substr(0, kKindHeadBytes);
    EXPECT_EQ(c.kind, ConfirmKind(InputKind::kCsv, head, c.options)) << c.head.substr(0, 40);
  }
}

// Counts decide, not position: "a,b;c;d" has one comma and two semicolons. The tab wins its tie
// with the bar, and a record with no delimiter gives a comma.
TEST(CsvHeader, DelimiterIsTheCommonestOutsideQuotes) {
  struct Case {
    const char* record;
    char delimiter;
  };
  const Case cases[] = {{"a,b;c;d", ';'}, {"\"a;b;c\",d", ','}, {"a\tb|c", '\t'}, {"a|b|c,d", '|'}, {"abc", ','}};
  for (const Case& c : cases) EXPECT_EQ(c.delimiter, FindCsvDelimiter(c.record)) << c.record;
}

}  // namespace
}  // namespace lmk
