#include "lib/import/text_importer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lib/build/degree_units.h"
#include "lib/import/input_file.h"
#include "lib/io/byte_order.h"
#include "lmk/overlay_builder.h"
#include "tests/support/table_fixture.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::TempDir;
using test::WriteFileBytes;

using test::Le32;

std::string Trailer(std::int32_t count, std::int32_t e, std::int32_t n, std::int32_t w, std::int32_t s) {
  return Le32(count) + Le32(e) + Le32(n) + Le32(w) + Le32(s);
}

// The imported points in the form of the category entries they stand for:
// coordinates and all three strings of each, then the count and the box.
struct Imported {
  bool ok;
  std::string output;
  std::string category;
  bool extended;
};

Imported Import(const std::string& text) {
  TempDir dir;
  WriteFileBytes(dir / "in.asc", text);
  ImportedPoints points;
  WorkerPool pool(3);
  std::string output;
  bool ok = ImportPoiText(dir / "in.asc", &points, pool, [&](std::string_view line) { output += line; });
  return {ok, output, test::CategoryEntries(*points.table) + test::CategoryTrailer(points.bounds),
          points.extended};
}

TEST(TextImporter, EntriesCountAndBox) {
  Imported r = Import("0.001 0.002 Ab\n0.003 0.0005 \"C\" , \"\" , \"t\"\n-0.0005 0.0001 x");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ("3 locations successfully read\n", r.output);
  // The first point's margin of one unit; later points move edges to themselves.
  EXPECT_EQ(test::CategoryEntry(100, 200, "Ab") + test::CategoryEntry(300, 50, "C", "", "t") + test::CategoryEntry(-50, 10, "x") +
                Trailer(3, 300, 201, -50, 10),
            r.category);
  EXPECT_TRUE(r.extended);
}

TEST(TextImporter, MarginComesFromTheFirstPointOnly) {
  Imported same = Import("0.001 0.002 a\n0.001 0.002 b\n");
  EXPECT_EQ(Trailer(2, 101, 201, 99, 199), same.category.substr(same.category.size() - 20));
  Imported spread = Import("0.001 0.002 a\n0.003 0.002 b\n");
  EXPECT_EQ(Trailer(2, 300, 201, 99, 199), spread.category.substr(spread.category.size() - 20));
  EXPECT_FALSE(spread.extended);
}

TEST(TextImporter, OnlyCommentsGiveATrailerOfZeros) {
  Imported r = Import("; one\n  ; two\n\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ("0 locations successfully read\n", r.output);
  EXPECT_EQ(std::string(20, '\0'), r.category);
}

TEST(TextImporter, MessagesShowTheBufferAsTheParserLeftIt) {
  Imported r = Import("1 2 A\n4.5;52.25\r\n0 90 \"Pole\" , \"x\"\n180 0\n0 90 Pole, x\r\n");
  EXPECT_EQ(
      "Error parsing expression on line 2: 4.5;52.25\r\n\n"
      "Invalid coordinates on line 3: 0 90 \"Pole\n"
      "Invalid coordinates on line 4: 180 0\n\n"
      "Invalid coordinates on line 5: 0 90 Pole\n"
      "1 locations successfully read\n",
      r.output);
}

// Line ends are not data: an unquoted or unclosed last string stops before
// them, whatever they are; a zero byte ends the text of its line.
TEST(TextImporter, LastStringsLoseTheLineEnd) {
  struct Case {
    std::string text;
    std::string entries;
  } cases[] = {
      {"5.1, 52.1, Dom Tower, Domplein 21\n", test::CategoryEntry(510000, 5210000, "Dom Tower", "Domplein 21")},
      {"5.1, 52.1, Dom Tower, Domplein 21\r\n", test::CategoryEntry(510000, 5210000, "Dom Tower", "Domplein 21")},
      {"5.1, 52.1, Dom Tower, Domplein 21\r\r\n", test::CategoryEntry(510000, 5210000, "Dom Tower", "Domplein 21")},
      {"5.1, 52.1, Dom Tower, Domplein 21", test::CategoryEntry(510000, 5210000, "Dom Tower", "Domplein 21")},
      {"5.1, 52.1, a, b, NL\r\n1 2 c\r\n", test::CategoryEntry(510000, 5210000, "a", "b", "NL") + test::CategoryEntry(100000, 200000, "c")},
      {"5.1, 52.1, a, \"open\r\n", test::CategoryEntry(510000, 5210000, "a", "open")},
      {std::string("5.1, 52.1, a, b\r\0c\r\n", 20), test::CategoryEntry(510000, 5210000, "a", "b")},
  };
  for (const Case& c : cases) {
    Imported r = Import(c.text);
    ASSERT_TRUE(r.ok) << c.text;
    EXPECT_EQ(c.entries, r.category.substr(0, r.category.size() - 20)) << c.text;
    EXPECT_TRUE(r.extended) << c.text;
  }
}

// A line is read whole, however long, and the line numbers count real lines.
TEST(TextImporter, LongLinesAreReadWhole) {
  // A 1,500-byte line that is one syntax error, shown whole.
  std::string bad = std::string(1, 'x').append(1497, 'y').append("\r\n");
  ASSERT_EQ(1500u, bad.size());
  Imported r = Import("1 2 A\n" + bad + "3 4 B\n+5 6 C\n");
  EXPECT_EQ("Error parsing expression on line 2: " + bad + "\n" +
                "Error parsing expression on line 4: +5 6 C\n\n"
                "2 locations successfully read\n",
            r.output);
  EXPECT_EQ(test::CategoryEntry(100000, 200000, "A") + test::CategoryEntry(300000, 400000, "B"), r.category.substr(0, r.category.size() - 20));
}

TEST(TextImporter, PointTooLongForARecordIsSkipped) {
  // A 3,000-byte description whose second piece would read as a point near
  // Rome if the line were cut after 1,023 bytes.
  const std::string head = "4.9, 52.4, Amsterdam, ";
  std::string description = std::string(1023 - head.size(), 'd') + "12.5 41.9 Roma";
  description += std::string(3000 - description.size(), 'e');
  ASSERT_EQ(3000u, description.size());
  Imported r = Import(head + description + "\r\n" + "5.1 52.1 Utrecht\r\n");
  EXPECT_EQ("Skipping line 1: point too long for an overlay record\n"
            "1 locations successfully read\n",
            r.output);
  EXPECT_EQ(test::CategoryEntry(510000, 5210000, "Utrecht") + Trailer(1, 510001, 5210001, 509999, 5209999), r.category);
  EXPECT_FALSE(r.extended);
}

// The record table takes entries whose size field is at most 1,024 bytes:
// 8, then each string with its zero byte.
TEST(TextImporter, EntriesUpTo1024BytesAreKept) {
  struct Case {
    std::size_t name, second, third;
  } cases[] = {{1013, 0, 0}, {1014, 0, 0}, {1, 1012, 0}, {1, 1013, 0}, {500, 200, 313}, {500, 200, 314}};
  for (const Case& c : cases) {
    std::string name(c.name, 'n'), second(c.second, 's'), third(c.third, 't');
    std::size_t size = 8 + c.name + c.second + c.third + 3;
    Imported r = Import("1 2 '" + name + "' , '" + second + "' , '" + third + "'\n3 4 x\n");
    std::string tail = test::CategoryEntry(300000, 400000, "x");
    if (size <= 1024) {
      EXPECT_EQ("2 locations successfully read\n", r.output) << size;
      EXPECT_EQ(test::CategoryEntry(100000, 200000, name, second, third) + tail, r.category.substr(0, r.category.size() - 20))
          << size;
    } else {
      EXPECT_EQ("Skipping line 1: point too long for an overlay record\n1 locations successfully read\n", r.output)
          << size;
      EXPECT_EQ(tail, r.category.substr(0, r.category.size() - 20)) << size;
    }
  }
}

TEST(TextImporter, ConversionRoundsHalvesAwayFromZero) {
  std::pair<double, std::int32_t> cases[] = {
      {4.12345, 412345}, {4.123455, 412346}, {-4.123455, -412346}, {-0.0, 0},
      {179.99999, 17999999}, {-179.99999, -17999999}, {0.000004, 0}, {-0.000006, -1},
  };
  for (auto [degrees, units] : cases) {
    std::int32_t got = 0;
    EXPECT_TRUE(UnitsInside(degrees, kLongitudeUnitsLimit, &got)) << degrees;
    EXPECT_EQ(units, got) << degrees;
  }
}

// A point whose rounded units reach the world's edge is refused as 180
// itself is: its message shows the buffer as the parser cut it, and it is
// not counted. Just inside, on both sides, the point is kept.
TEST(TextImporter, PointsThatRoundOntoTheEdgeAreLeftOut) {
  const std::string longName(1100, 'n');
  std::string text =
      "179.999994 89.999994 \"In\" , \"x\"\n"
      "179.999995 0 East\n"
      "-179.999995 0 West, w\n"
      "0 89.999995 North\n"
      "0 -89.999995 South\r\n"
      "-179.999994 -89.999994 Out\n"
      "180 0 Beyond\n"
      "179.999995 0 '";
  text += longName;
  text += "'\n";
  Imported r = Import(text);
  ASSERT_TRUE(r.ok);
  std::string expected =
      "Invalid coordinates on line 2: 179.999995 0 East\n"
      "Invalid coordinates on line 3: -179.999995 0 West\n"
      "Invalid coordinates on line 4: 0 89.999995 North\n"
      "Invalid coordinates on line 5: 0 -89.999995 South\n"
      "Invalid coordinates on line 7: 180 0 Beyond\n"
      "Invalid coordinates on line 8: 179.999995 0 '";
  expected += longName;
  expected += "\n2 locations successfully read\n";
  EXPECT_EQ(expected, r.output);
  EXPECT_EQ(test::CategoryEntry(17999999, 8999999, "In", "x") + test::CategoryEntry(-17999999, -8999999, "Out") +
                Trailer(2, 18000000, 9000000, -17999999, -8999999),
            r.category);
}

// One rule for the public conversion and the import: refused exactly where
// the importer leaves a point out.
TEST(TextImporter, DegreesToUnitsAgreesWithTheImport) {
  double cases[] = {179.999994, 179.999995, -179.999995, -179.999994, 89.999994, 89.999995, -89.999995, 180.0};
  for (double d : cases) {
    for (Axis axis : {Axis::kLongitude, Axis::kLatitude}) {
      bool lon = axis == Axis::kLongitude;
      std::string degrees = std::to_string(d);
      std::string line = lon ? degrees + " 0 p\n" : std::string("0 ").append(degrees).append(" p\n");
      Imported r = Import(line);
      Result<std::int32_t> units = DegreesToUnits(d, axis);
      EXPECT_EQ(units.ok(), r.output == "1 locations successfully read\n") << d << ' ' << lon;
      if (!units.ok() || r.category.size() < 12) continue;
      const auto* entry = reinterpret_cast<const unsigned char*>(r.category.data());
      EXPECT_EQ(*units, ReadLe32(entry + (lon ? 4 : 8))) << d << ' ' << lon;
    }
  }
}

TEST(TextImporter, MissingInput) {
  TempDir dir;
  ImportedPoints points;
  WorkerPool pool(1);
  std::string output;
  EXPECT_FALSE(ImportPoiText(dir / "none.asc", &points, pool, [&](std::string_view line) { output += line; }));
  EXPECT_EQ("Error, could not open input file " + (dir / "none.asc") + "\n", output);
}

// An import with encodings: its messages, its entries, the UTF-8 flag.
struct EncodedImport {
  bool ok;
  std::string output;
  std::string category;
  bool looksUtf8;
};

EncodedImport ImportWith(const std::string& text, const ImportOptions& options) {
  TempDir dir;
  WriteFileBytes(dir / "in.asc", text);
  ImportedPoints points;
  WorkerPool pool(3);
  std::string output;
  auto sink = [&](std::string_view line) { output += line; };
  FileReader input(kInputReaderBuffer);
  EXPECT_TRUE(OpenInputFile(dir / "in.asc", &input, sink));
  bool looks = true;  // must be set either way
  bool ok = ImportPoiText(dir / "in.asc", &input, options, &points, pool, sink, &looks);
  return {ok, output, test::CategoryEntries(*points.table) + test::CategoryTrailer(points.bounds), looks};
}

ImportOptions FromUtf8(TextEncoding overlay = {}) {
  ImportOptions options;
  options.input = TextEncoding{true, CodePage::kCp1252};
  options.overlay = overlay;
  return options;
}

// Lines of ASCII points, each `width` bytes with its line feed, up to
// about `bytes`.
std::string AsciiLines(std::size_t bytes, std::size_t* lines) {
  std::string text;
  std::string line = "1 2 \"" + std::string(40, 'p') + "\"\n";
  while (text.size() < bytes) {
    text += line;
    ++*lines;
  }
  return text;
}

TEST(TextImporter, Utf8InputIsConvertedAndItsChangesNumberedByLineAcrossChunks) {
  // Over a megabyte: the changed lines lie in different chunks, and the
  // notes number them as the file's lines.
  std::size_t lines = 0;
  std::string text = "0.001 0.002 \"Łódź\" , \"Zürich\" , \"北京\"\n";
  ++lines;
  text += AsciiLines(700000, &lines);
  text += "0.003 0.004 \"ß Œ\"\n";  // both in CP1252: no change
  ++lines;
  text += AsciiLines(700000, &lines);
  text += "0.005 0.006 \"caf\xE9\"\n";
  ++lines;
  text += "0.007 0.008 \"서울\"";
  const std::size_t last = ++lines;
  ASSERT_GT(text.size(), std::size_t{1} << 20);

  EncodedImport r = ImportWith(text, FromUtf8());
  ASSERT_TRUE(r.ok);
  const std::size_t points = lines;
  EXPECT_EQ(std::to_string(points) + " locations successfully read\n"
                "Note: 3 strings changed to fit CP1252\n"
                "\tline 1: \"Łódź\" -> \"Lódz\"\n"
                "\tline 1: \"北京\" -> \"??\"\n"
                "\tline " + std::to_string(last) + ": \"서울\" -> \"??\"\n"
                "Note: 1 bytes were not UTF-8 and were read as CP1252\n",
            r.output);
  EXPECT_EQ(0u, r.category.find(test::CategoryEntry(100, 200, "L\xF3" "dz", "Z\xFCrich", "??")));
  EXPECT_NE(std::string::npos, r.category.find(test::CategoryEntry(300, 400, "\xDF \x8C")));
  EXPECT_NE(std::string::npos, r.category.find(test::CategoryEntry(500, 600, "caf\xE9")));
  EXPECT_NE(std::string::npos, r.category.find(test::CategoryEntry(700, 800, "??")));
  EXPECT_FALSE(r.looksUtf8);  // told, not guessed
}

TEST(TextImporter, EncodingsDecideTheStoredBytes) {
  struct Case {
    const char* what;
    ImportOptions options;
    std::string line, name, notes;
  };
  ImportOptions cp1250ToUtf8;
  cp1250ToUtf8.input = TextEncoding{false, CodePage::kCp1250};
  cp1250ToUtf8.overlay = TextEncoding{true, CodePage::kCp1252};
  ImportOptions sameBytes;
  sameBytes.input = TextEncoding{false, CodePage::kCp1252};
  const std::vector<Case> cases = {
      {"no encoding: the bytes as they are, whatever they hold", ImportOptions{}, "1 2 \"\xC5\x81\xFF\"\n",
       "\xC5\x81\xFF", ""},
      {"UTF-8 into a UTF-8 overlay keeps every letter", FromUtf8(TextEncoding{true, CodePage::kCp1252}),
       "1 2 \"Łódź 北京\"\n", "Łódź 北京", ""},
      {"UTF-8 into CP1250 keeps its letters", FromUtf8(TextEncoding{false, CodePage::kCp1250}),
       "1 2 \"Łódź\"\n", "\xA3\xF3" "d\x9F", ""},
      {"CP1250 into a UTF-8 overlay", cp1250ToUtf8, "1 2 \"\xA3\xF3" "d\x9F\"\n", "Łódź", ""},
      {"the page into itself", sameBytes, "1 2 \"\x81\xFF\"\n", "\x81\xFF", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EncodedImport r = ImportWith(c.line, c.options);
    EXPECT_EQ("1 locations successfully read\n" + c.notes, r.output);
    EXPECT_EQ(0u, r.category.find(test::CategoryEntry(100000, 200000, c.name)));
  }
}

TEST(TextImporter, AConvertedPointIsJudgedByItsConvertedLength) {
  // 400 characters of three bytes are too long as they are but fit a
  // record as "?"; 1,000 CP1252 bytes would fit, but not as UTF-8.
  std::string chinese;
  for (int i = 0; i < 400; ++i) chinese += "北";
  ImportOptions toUtf8;
  toUtf8.input = TextEncoding{false, CodePage::kCp1252};
  toUtf8.overlay = TextEncoding{true, CodePage::kCp1252};
  EncodedImport fits = ImportWith("1 2 \"" + chinese + "\"\n", FromUtf8());
  EXPECT_EQ(0u, fits.output.find("1 locations successfully read\nNote: 1 strings changed to fit CP1252\n"));
  EncodedImport grows = ImportWith("1 2 \"" + std::string(1000, '\xDF') + "\"\n", toUtf8);
  EXPECT_EQ("Skipping line 1: point too long for an overlay record\n0 locations successfully read\n", grows.output);
}

TEST(TextImporter, LooksUtf8WhenTheWholeFileIsValidUtf8AboveAscii) {
  std::size_t lines = 0;
  const std::string ascii = AsciiLines(300, &lines);
  // A line of its own, then a line whose two-byte letter begins at the
  // last byte of the first megabyte read.
  std::string border = "1 2 a\n;";
  border += std::string((std::size_t{1} << 20) - 1 - border.size(), 'x');
  border += "é\n1 2 b\n";
  ASSERT_EQ('\xC3', border[(std::size_t{1} << 20) - 1]);
  std::string late = AsciiLines(std::size_t{1} << 21, &lines);
  struct Case {
    const char* what;
    std::string text;
    bool looks;
  };
  const std::vector<Case> cases = {
      {"UTF-8", ascii + "1 2 \"Zürich\"\n", true},
      {"ASCII alone", ascii, false},
      {"CP1252 bytes", ascii + "1 2 \"Z\xFCrich\"\n", false},
      {"a sequence across the first read's end", border, true},
      {"UTF-8 only in a later chunk", late + "1 2 \"北京\"\n", true},
      {"UTF-8, then a stray byte in a later chunk", "1 2 \"Zürich\"\n" + late + "1 2 \"\xFC\"\n", false},
      {"a cut sequence at the end", ascii + "1 2 x\xC3", false},
      {"an overlong form", ascii + "1 2 \"\xC0\xAF\"\n", false},
      {"a surrogate", ascii + "1 2 \"\xED\xA0\x80\"\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EncodedImport r = ImportWith(c.text, ImportOptions{});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(c.looks, r.looksUtf8);
  }
  // With an encoding given there is nothing to guess.
  EXPECT_FALSE(ImportWith(ascii + "1 2 \"Zürich\"\n", FromUtf8()).looksUtf8);
}

}  // namespace
}  // namespace lmk
