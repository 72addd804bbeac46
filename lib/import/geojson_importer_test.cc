/*
 * Runs the GeoJSON importer on small JSON texts and compares what it prints and stores with
 * literal expectations. Most tests build their document from the helpers, which put one feature on
 * each line, write it to a temporary file, import it, and get the result flattened into strings
 * that can be compared with ==. The exponent tests also call the number conversion directly and
 * hold the result against the POI text importer. The last two tests depend on size: one places
 * bytes exactly on the borders between pieces read from the file, the other measures the peak of
 * memory on Linux.
 */
#include "lib/import/geojson_importer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/import/text_importer.h"
#include "lib/io/byte_order.h"
#include "tests/support/table_fixture.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::Le32;
using test::TempDir;
using test::WriteFileBytes;

// What one import leaves behind, as plain strings, so that it outlives the point table and the
// reader. `output` is the message lines joined in the order they were sent.
struct Imported {
  bool ok;
  std::string output;
  std::string entries;  // the points as category entries, in order
  std::string trailer;
};

// The message sink appends to a local string, so the order of skip lines, count line and notes is
// part of what the tests compare. A file that fails to open is recorded as a failure but does not
// stop the function.
Imported ImportFile(const std::string& path, const ImportOptions& options = {}) {
  FileReader input;
  EXPECT_TRUE(input.Open(path));
  ImportedPoints points;
  WorkerPool pool(0);
  std::string output;
  bool ok = ImportGeoJson(path, &input, options, &points, pool, [&](std::string_view line) { output += line; });
  return {ok, output, test::CategoryEntries(*points.table), test::CategoryTrailer(points.bounds)};
}

// The directory object has to live until ImportFile has returned, so the import runs inside this
// function's scope. The bytes are written as given, which lets a test pass text that is not valid
// UTF-8 or not valid JSON.
Imported Import(const std::string& json, const ImportOptions& options = {}) {
  TempDir dir;
  WriteFileBytes(dir / "in.geojson", json);
  return ImportFile(dir / "in.geojson", options);
}

// Both arguments are pasted in as raw JSON, so "null" gives a null geometry and a string needs its
// own quotes.
std::string Feature(const std::string& geometry, const std::string& properties = "{}") {
  return R"({"type":"Feature","properties":)" + properties + R"(,"geometry":)" + geometry + "}";
}
std::string Collection(const std::vector<std::string>& features) {
  std::string json = R"({"type":"FeatureCollection","features":[)";
  for (std::size_t i = 0; i < features.size(); ++i) json += (i ? ",\n" : "\n") + features[i];
  return json + "\n]}\n";
}

// `entries` is the expected table in file order, and `output` is the whole text of the messages,
// so an extra or lost line fails the case.
struct KindCase {
  const char* what;
  std::string json;
  std::string output;
  std::string entries;
};

TEST(GeoJsonImporter, ObjectsGiveTheirPointsInFileOrder) {
  // Expected coordinates are in units of 1/100000 degree: 4.5 becomes 450000 and 52.25 becomes
  // 5225000.
  const std::string point = R"({"type":"Point","coordinates":[4.5,52.25]})";
  // Two cases rest on counting. The items without a point add up as 2 + 2 + 1 + 1 = 6, where a
  // null geometry and an absent one share a kind. In the short positions, the four Points take
  // numbers 1 to 4 and the MultiPoint's positions 5 to 7, so its [7] is reported as point 6 and
  // the two around it are kept.
  const KindCase cases[] = {
      {"a Feature", Feature(point, R"({"name":"A","desc":"d","phone":"1"})"),
       "1 locations successfully read\n", test::CategoryEntry(450000, 5225000, "A", "d", "1")},
      {"a bare geometry", point, "1 locations successfully read\n", test::CategoryEntry(450000, 5225000, "")},
      {"members in any order",
       R"({"features":[{"geometry":{"coordinates":[1,2],"type":"Point"},"type":"Feature",)"
       R"("properties":{"title":"T"}}],"type":"FeatureCollection"})",
       "1 locations successfully read\n", test::CategoryEntry(100000, 200000, "T")},
      {"a FeatureCollection with a MultiPoint",
       Collection({Feature(point, R"({"name":"A"})"),
                   Feature(R"({"type":"MultiPoint","coordinates":[[1,2],[3,4,99],[5,6]]})",
                           R"({"name":"M","url":"u"})")}),
       "4 locations successfully read\n",
       test::CategoryEntry(450000, 5225000, "A") + test::CategoryEntry(100000, 200000, "M", "", "u") + test::CategoryEntry(300000, 400000, "M", "", "u") +
           test::CategoryEntry(500000, 600000, "M", "", "u")},
      {"items without a point",
       Collection({Feature(R"({"type":"LineString","coordinates":[[1,2],[3,4]]})"), Feature("null"),
                   Feature(R"({"type":"Polygon","coordinates":[[[1,2],[3,4],[5,6],[1,2]]]})"),
                   Feature(R"({"type":"LineString","coordinates":[[1,2],[3,4]]})"), Feature(point, R"({"name":"P"})"),
                   Feature(R"({"type":"MultiPoint","coordinates":[]})"),
                   R"({"type":"Feature","properties":{"name":"none"}})"}),
       "1 locations successfully read\nNote: 6 items without a point left out (2 LineString, 2 feature without "
       "geometry, 1 Polygon, 1 empty MultiPoint)\n",
       test::CategoryEntry(450000, 5225000, "P")},
      {"a GeometryCollection",
       Feature(R"({"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[1,2]},)"
               R"({"type":"LineString","coordinates":[[1,2],[3,4]]},{"type":"MultiPoint","coordinates":[[3,4]]},)"
               R"({"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[5,6]}]}]})",
               R"({"name":"G"})"),
       "3 locations successfully read\nNote: 1 items without a point left out (1 LineString)\n",
       test::CategoryEntry(100000, 200000, "G") + test::CategoryEntry(300000, 400000, "G") + test::CategoryEntry(500000, 600000, "G")},
      {"positions short of numbers",
       Collection({Feature(R"({"type":"Point","coordinates":[1]})"), Feature(R"({"type":"Point","coordinates":[]})"),
                   Feature(R"({"type":"Point"})"), Feature(R"({"type":"Point","coordinates":["1",2]})"),
                   Feature(R"({"type":"MultiPoint","coordinates":[[1,2],[7],[3,4]]})", R"({"name":"m"})")}),
       "Skipping point 1: no latitude\nSkipping point 2: no longitude\nSkipping point 3: no longitude\n"
       "Skipping point 4: invalid coordinates\nSkipping point 6: no latitude\n2 locations successfully read\n",
       test::CategoryEntry(100000, 200000, "m") + test::CategoryEntry(300000, 400000, "m")},
      {"foreign members and nesting that does not count",
       R"({"type":"FeatureCollection","bbox":[0,0,9,9],"crs":{"type":"name","properties":{"name":"x"}},)"
       R"("features":[{"type":"Feature","id":7,"geometry":{"type":"Point","coordinates":[1,2],)"
       R"("extra":{"coordinates":[8,9]}},"properties":{"deep":{"name":"no"},"list":["no"]}}]})",
       "1 locations successfully read\n", test::CategoryEntry(100000, 200000, "")},
  };
  // The checks are EXPECT, so one failing kind does not hide the others; the trace names the case.
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.what);
    Imported r = Import(c.json);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(c.output, r.output);
    EXPECT_EQ(c.entries, r.entries);
  }
}

TEST(GeoJsonImporter, StringsComeFromTheFirstPropertyPresentAndNotEmpty) {
  const std::string point = R"({"type":"Point","coordinates":[1,2]})";
  // Property names match without regard to case, and an empty, null, object or array value passes
  // the turn to the next alias. Numbers and booleans are taken as their source text, hence "12.50"
  // keeps its last zero. In the last case `desc` is empty once cut at its zero byte, so `note`
  // supplies the second string.
  struct Case {
    std::string properties;
    std::string name, second = "", third = "";
  } cases[] = {
      // Later aliases lose to earlier ones whatever their order in the file.
      {R"({"label":"L","Title":"T","NAME":""})", "T"},
      {R"({"name":{"x":"nested"},"title":["a"],"label":"L"})", "L"},
      {R"({"name":null,"title":12.50,"desc":true,"phone":-3})", "12.50", "true", "-3"},
      // Beyond what a double holds, still its text.
      {R"({"name":-2e999,"note":)" + std::string(400, '9') + "}", "-2e999", std::string(400, '9')},
      {R"({"name":"Tab\there\nnew  ","note":"a\u00e9\"b"})", "Tab here new", "a\xE9\"b"},
      // A string ends at a zero byte, as a POI text line does.
      {R"({"name":"a\u0000b","desc":"\u0000","note":"n","phone":"p\u0000"})", "a", "n", "p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    Imported r = Import(Feature(point, c.properties));
    EXPECT_EQ(test::CategoryEntry(100000, 200000, c.name, c.second, c.third), r.entries);
  }
  // A configured list replaces the default order: "Kind" finds the property `kind`, which wins
  // over `title`, and `name` no longer comes first.
  ImportOptions options;
  options.columns.name = {"Kind", "title"};
  Imported r = Import(Feature(point, R"({"name":"N","title":"T","kind":"K"})"), options);
  EXPECT_EQ(test::CategoryEntry(100000, 200000, "K"), r.entries);
}

TEST(GeoJsonImporter, StringBytesAreReadInTheirEncoding) {
  // `input` left empty means UTF-8 with a fallback to CP1252 for stray bytes, and `overlay` is the
  // encoding of the stored strings, where {} is CP1252 and TextEncoding{true} UTF-8.
  struct Case {
    const char* what;
    std::string name;  // as it stands in the file, between the quotes
    std::optional<TextEncoding> input;
    TextEncoding overlay;
    std::string stored;
    // The text expected after the count line; empty when nothing had to be replaced or
    // reinterpreted.
    std::string notes;
  } cases[] = {
      {"UTF-8 into CP1252", "Z\xC3\xBCrich \\u0141\\u00f3d\\u017a", std::nullopt, {}, "Z\xFCrich L\xF3" "dz",
       "Note: 1 strings changed to fit CP1252\n\tpoint 1: \"Z\xC3\xBCrich \xC5\x81\xC3\xB3" "d\xC5\xBA\" -> "
       "\"Z\xC3\xBCrich L\xC3\xB3" "dz\"\n"},
      {"stray bytes read as CP1252", "caf\xE9 \x80", std::nullopt, {}, "caf\xE9 \x80",
       "Note: 2 bytes were not UTF-8 and were read as CP1252\n"},
      {"the mapped characters themselves", "\xF4\x8F\xBE\x80", std::nullopt, TextEncoding{true},
       "\xF4\x8F\xBE\x80", ""},
      {"a code page", "\xC6\xE6 \\u00e9", TextEncoding{false, CodePage::kCp1250}, TextEncoding{true},
       "\xC4\x86\xC4\x87 \xC3\xA9", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportOptions options;
    options.input = c.input;
    options.overlay = c.overlay;
    Imported r = Import(Feature(R"({"type":"Point","coordinates":[1,2]})", "{\"name\":\"" + c.name + "\"}"), options);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ("1 locations successfully read\n" + c.notes, r.output);
    EXPECT_EQ(test::CategoryEntry(100000, 200000, c.stored), r.entries);
  }
}

TEST(GeoJsonImporter, ExponentsMoveTheDecimalPoint) {
  // The digits are kept and only the point moves: "120e-2" stays "1.20" with its zero, and
  // "0.00012e5" sheds the zeros in front to give "12". The pair 7E-400 and 3e-402 lies on either
  // side of the limit below which the text becomes "0". "?" is a text that reads as an invalid
  // coordinate.
  const std::pair<std::string, std::string> cases[] = {
      {"1.2345e1", "12.345"}, {"5e-3", "0.005"},   {"-1E+2", "-100"},     {"0.00012e5", "12"},
      {"120e-2", "1.20"},     {"-0e7", "0"},       {"4.5", "4.5"},        {"1.5e0", "1.5"},
      {"7E-400", "0." + std::string(399, '0') + "7"}, {"3e-402", "0"}, {"1e400", "?"}, {"1e999999999999", "?"},
  };
  for (const auto& [json, plain] : cases) EXPECT_EQ(plain, PlainDecimalText(json)) << json;
}

// A coordinate with an exponent comes out in the same units as the same
// number written out in POI text, rounding included.
TEST(GeoJsonImporter, ExponentsGiveTheUnitsOfPoiText) {
  // Several values sit at a rounding edge: 4.500005 is 450000.5 units, 89.999995 is 8999999.5, and
  // 179.99999999 lies a thousandth of a unit below 180 degrees.
  const std::pair<const char*, const char*> cases[] = {
      {"1.2345e1", "12.345"},       {"5e-3", "0.005"},        {"-1E+2", "-100"},
      {"4.500005e0", "4.500005"},   {"-4500005E-6", "-4.500005"}, {"1.7999999999e2", "179.99999999"},
      {"0.0000015e0", "0.0000015"}, {"15E-7", "0.0000015"},   {"8.9999995e1", "89.999995"},
  };
  for (const auto& [json, plain] : cases) {
    SCOPED_TRACE(json);
    // The same number serves as longitude and latitude, so a value such as -100 also tests the
    // narrower range of the latitude.
    Imported geo = Import(std::string(R"({"type":"Point","coordinates":[)") + json + "," + json + "]}");
    TempDir dir;
    WriteFileBytes(dir / "in.asc", std::string(plain) + " " + plain + " x\n");
    ImportedPoints text;
    WorkerPool pool(0);
    std::string textOutput;
    // An ASSERT, because the comparisons below are meaningless without the table of the POI text
    // import.
    ASSERT_TRUE(ImportPoiText(dir / "in.asc", &text, pool, [&](std::string_view l) { textOutput += l; }));
    // The text import decides what is expected: if it accepted the point, the GeoJSON import must
    // too, and otherwise it must report the point as invalid.
    EXPECT_EQ(textOutput == "1 locations successfully read\n" ? "1 locations successfully read\n"
                                                               : "Skipping point 1: invalid coordinates\n"
                                                                 "0 locations successfully read\n",
              geo.output);
    std::string units = test::CategoryEntries(*text.table);
    // The same coordinates: the entries differ only in the name.
    if (!units.empty()) {
      // Only the eight bytes from offset 4, the two coordinates, are compared; the name "x" exists
      // on the text side alone.
      EXPECT_EQ(units.substr(4, 8), geo.entries.substr(4, 8));
    }
    // The bounds are compared even when neither import kept the point.
    EXPECT_EQ(test::CategoryTrailer(text.bounds), geo.trailer);
  }
}

TEST(GeoJsonImporter, NumbersFarOutsideAreInvalidCoordinates) {
  // A 1 followed by 499 sevens. As a whole number it is far out of range, but behind "0." it is an
  // ordinary latitude of 0.1777...
  std::string digits500(500, '7');
  digits500[0] = '1';
  Imported r = Import(Collection({Feature(R"({"type":"Point","coordinates":[1e400,2]})"),
                                  Feature(R"({"type":"Point","coordinates":[1,)" + digits500 + "]}"),
                                  Feature(R"({"type":"Point","coordinates":[-1e-999999999,-9e999999999]})"),
                                  Feature(R"({"type":"Point","coordinates":[-1e-999999999,0.)" + digits500 + "]}"),
                                  Feature(R"({"type":"Point","coordinates":[180,0]})")}));
  // Skipped points do not make the import fail.
  EXPECT_TRUE(r.ok);
  EXPECT_EQ("Skipping point 1: invalid coordinates\nSkipping point 2: invalid coordinates\n"
            "Skipping point 3: invalid coordinates\nSkipping point 5: invalid coordinates\n"
            "1 locations successfully read\n",
            r.output);
  // Only the fourth point survives: its longitude -1e-999999999 reads as 0, and its latitude is
  // 17777.7... units, rounded to 17778.
  EXPECT_EQ(test::CategoryEntry(0, 17778, ""), r.entries);
}

TEST(GeoJsonImporter, FatalErrorsNameTheLine) {
  const std::string whole = Collection({Feature(R"({"type":"Point","coordinates":[1,2]})"),
                                        Feature(R"({"type":"Point","coordinates":[3,4]})")});
  struct Case {
    const char* what;
    std::string json;
    std::string output;
  } cases[] = {
      {"cut in a number", whole.substr(0, whole.find("3,") + 1),
       "Error, syntax error while parsing array - unexpected end of input; expected ']' at line 3\n"},
      {"cut after a line feed", whole.substr(0, whole.find('\n', 5) + 1), "Error, syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 2\n"},
      {"bad syntax", "{\"type\":\"Feature\",\n\n \"geometry\" null}",
       "Error, syntax error while parsing object separator - unexpected null literal; expected ':' at line 3\n"},
      {"trailing bytes", whole + "]",
       "Error, syntax error while parsing value - unexpected ']'; expected end of input at line 5\n"},
      {"an array at the top", "\n[1,2]", "Error, no FeatureCollection, Feature or geometry at line 2\n"},
      {"no type", "{\"features\":[]}", "Error, no FeatureCollection, Feature or geometry at line 1\n"},
      {"an unknown type", "{\"type\":\"Topology\"}", "Error, no FeatureCollection, Feature or geometry at line 1\n"},
  };
  // Comparing the whole output also shows that no count line follows a fatal error, even where a
  // complete feature was read before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Imported r = Import(c.json);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(c.output, r.output);
  }
}

// The file is read in pieces of 64 KiB: a number or a UTF-8 sequence that a
// piece's end cuts comes out as a whole. Each feature here is padded so
// that a piece ends inside one of them, after each of its bytes in turn.
TEST(GeoJsonImporter, PiecesJoinWhereverTheyAreCut) {
  // Has to equal the importer's read size. With another value the expectations could still hold,
  // but the cuts would no longer fall inside the chosen bytes.
  constexpr std::size_t kPiece = 64 << 10;
  struct Cut {
    std::string name;  // as JSON: a string or a number
    std::size_t bytes;  // of the name or the latitude that a piece's end may cut
    bool inLatitude;
    std::string stored;
  };
  // The 7 in the "n" case is the length of the latitude text -12.5e0, which is cut there instead
  // of the name. The \xE2 case matters because that byte opens a three-byte sequence, and only the
  // next piece shows that it does not continue.
  const Cut cuts[] = {
      {"\"\xE2\x82\xAC\"", 3, false, "\xE2\x82\xAC"},
      {"\"\xF0\x9F\x98\x80\"", 4, false, "\xF0\x9F\x98\x80"},
      {"\"\xE2x\"", 2, false, "\xC3\xA2x"},  // not UTF-8: read as CP1252
      {"\"n\"", 7, true, "n"},
      {"-1e400", 6, false, "-1e400"},
  };
  std::string json = R"({"type":"FeatureCollection","features":[)";
  std::string expected;
  std::size_t piece = 1;
  int features = 0, notUtf8 = 0;
  for (const Cut& cut : cuts) {
    // A token of n bytes has n - 1 inner cuts, and each gets its own feature and its own piece
    // border.
    for (std::size_t split = 1; split < cut.bytes; ++split, ++piece, ++features) {
      std::string head = std::string(features ? ",\n" : "\n") + R"({"type":"Feature","properties":{"pad":")";
      std::string middle = "\",\"name\":";
      std::string coordinates = R"(},"geometry":{"type":"Point","coordinates":[1.5,)";
      // The distance from the feature's start to the first byte that may be cut, leaving out the
      // padding.
      std::size_t target = head.size() + middle.size() + (cut.inLatitude ? cut.name.size() + coordinates.size() : 0);
      // Steps over the opening quote, so that `split` counts bytes of the text itself.
      if (cut.name.front() == '"' && !cut.inLatitude) ++target;
      // Solves json.size() + target + pad + split = piece * kPiece, so the piece ends right after
      // `split` bytes of the token. With split 1 on the euro sign, \xE2 is the last byte of the
      // piece and \x82\xAC begin the next. The unsigned difference stays positive because a
      // feature adds only a short tail after its border, far less than a piece.
      std::size_t pad = piece * kPiece - split - json.size() - target;
      json += head + std::string(pad, 'x') + middle + cut.name + coordinates + "-12.5e0]}}";
      expected += test::CategoryEntry(150000, -1250000, cut.stored);
      if (cut.stored == "\xC3\xA2x") ++notUtf8;
    }
  }
  json += "\n]}\n";
  ImportOptions options;
  // The stored strings have to be UTF-8, since CP1252 has no place for the four-byte character.
  options.overlay = TextEncoding{true};
  Imported r = Import(json, options);
  // One stray byte is expected for each \xE2x feature; a sequence wrongly split at a border would
  // raise this count.
  EXPECT_EQ(std::to_string(features) + " locations successfully read\nNote: " + std::to_string(notUtf8) +
                " bytes were not UTF-8 and were read as CP1252\n",
            r.output);
  EXPECT_EQ(expected, r.entries);
}

// A sanitizer keeps freed memory aside for a while: the peak says nothing.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LMK_MEMORY_MEASURED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// The __has_feature test is nested because a preprocessor without it could not parse the call in
// the same condition.
#define LMK_MEMORY_MEASURED 0
#endif
#endif
#if !defined(LMK_MEMORY_MEASURED) && defined(__linux__)
// Reached only if no sanitizer was found above; the measurement needs Linux's /proc.
#define LMK_MEMORY_MEASURED 1
#elif !defined(LMK_MEMORY_MEASURED)
#define LMK_MEMORY_MEASURED 0
#endif

#if LMK_MEMORY_MEASURED
// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon makes the whole field name match, not just a prefix, and the size check comes
    // first so that the index stays inside the line.
    if (line.size() > field.size() && line.compare(0, field.size(), field) == 0 && line[field.size()] == ':') {
      // stol skips the blanks before the number and stops at the " kB" after it.
      return std::stol(line.substr(field.size() + 1));
    }
  }
  return -1;
}
#endif

// The file is read as a stream: its size does not show in the memory the
// import takes, only the points it gives do.
TEST(GeoJsonImporter, ImportsAFileInMemoryFarSmallerThanIt) {
#if LMK_MEMORY_MEASURED
  TempDir dir;
  const std::string path = dir / "big.geojson";
  // Each feature carries two blobs of 950 bytes, about 2 kB in total, so the file comes to roughly
  // 50 MB while the points need only a short name each.
  const long kFeatures = 25'000;
  {
    std::ofstream out(path, std::ios::binary);
    const std::string blob(950, 'b');
    out << R"({"type":"FeatureCollection","features":[)";
    for (long i = 0; i < kFeatures; ++i) {
      // Longitudes run from -179.5 to 179.5 and latitudes from -84.5 to 84.5, so no point is
      // skipped. The second blob is nested, which tests that skipped values are not collected
      // either.
      out << (i ? ",\n" : "\n") << R"({"type":"Feature","properties":{"name":"p)" << i << R"(","blob":")" << blob
          << R"(","nested":{"list":[1,2,3,{"x":")" << blob << R"("}]}},"geometry":{"type":"Point","coordinates":[)"
          << (i % 360 - 179.5) << "," << (i % 170 - 84.5) << "]}}";
    }
    out << "\n]}\n";
  }
  {
    // The peak so far is forgotten where the system allows it.
    std::ofstream clear("/proc/self/clear_refs");
    // The closing brace flushes this to the kernel before the memory is read.
    clear << "5";
  }
  long before = StatusKb("VmRSS");
  // If the peak still stands over 1 MiB above the current use, the reset had no effect, and an old
  // peak could hide the import's growth.
  if (before < 0 || StatusKb("VmHWM") > before + 1024) GTEST_SKIP() << "the peak of memory cannot be reset";
  Imported r = ImportFile(path);
  long grown = StatusKb("VmHWM") - before;
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(std::to_string(kFeatures) + " locations successfully read\n", r.output);
  long fileKb = static_cast<long>(std::filesystem::file_size(path) / 1024);
  // Guards the next check: a quarter of a much smaller file would be too tight a limit for the
  // import's fixed costs.
  EXPECT_GT(fileKb, 48'000);
  EXPECT_LT(grown, fileKb / 4) << "file " << fileKb << " kB, peak grew by " << grown << " kB";
#else
  GTEST_SKIP() << "measured on Linux only, without sanitizers";
#endif
}

}  // namespace
}  // namespace lmk
