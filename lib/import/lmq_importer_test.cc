/*
 * Builds LMQ files byte by byte, imports them from a temporary directory, and compares the stored
 * bytes and the messages with expected ones put together by hand. The record builders make the
 * input and Entry makes the bytes the table should hold, so neither side of a comparison comes
 * from the importer. Import runs the call without options, ImportWith the one with encodings and a
 * reader already opened. Both return the entries with a 20-byte trailer behind them, which Entries
 * cuts off.
 */
#include "lib/import/lmq_importer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lib/import/input_file.h"
#include "lib/io/byte_order.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/table_fixture.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::Le32;

// Gives the two header bytes only. The low four bits of the first hold the type, its high four
// bits the upper part of the body's length, and the second byte the low eight bits. Type 11 with a
// body of 309 bytes (0x135) gives 0x1b 0x35; a length above 4,095 would not fit.
std::string Record(int type, std::int32_t x, std::int32_t y, const std::string& name) {
  std::string body = Le32(x) + Le32(y) + name + '\0';
  // The braces make a string of these two characters; parentheses would mean a count and a fill
  // character.
  return {static_cast<char>(type | (body.size() >> 8) << 4), static_cast<char>(body.size() & 0xFF)};
}

// Builds the same body as Record does, because the length in the header must match the bytes that
// follow it.
std::string Point(int type, std::int32_t x, std::int32_t y, const std::string& name) {
  std::string body = Le32(x) + Le32(y) + name + '\0';
  return Record(type, x, y, name) + body;
}

// The size word counts the coordinates and the strings but not itself: "Abcd" gives 8 + 4 + 3 =
// 15. The explicit 3 is needed because a plain literal would end at its first zero byte.
std::string Entry(std::int32_t x, std::int32_t y, const std::string& name) {
  std::string strings = name + std::string("\0\0\0", 3);
  return Le32(static_cast<std::int32_t>(8 + strings.size())) + Le32(x) + Le32(y) + strings;
}

// What one import leaves behind: its result, its message lines run together, and the entries with
// the trailer.
struct Imported {
  bool ok;
  std::string output;
  std::string category;
};

Imported Import(const std::string& bytes) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "in.lmq", bytes);
  ImportedPoints points;
  WorkerPool pool(3);
  std::string output;
  bool ok = ImportLmqFile(dir / "in.lmq", &points, pool, [&](std::string_view line) { output += line; });
  EXPECT_FALSE(points.extended);
  return {ok, output, test::CategoryEntries(*points.table) + test::CategoryTrailer(points.bounds)};
}

// Relies on the trailer being there: with fewer than 20 bytes the subtraction would wrap and the
// whole string would come back.
std::string Entries(const std::string& category) { return category.substr(0, category.size() - 20); }

TEST(NormalizeNameCase, Words) {
  // A space begins a new word; a hyphen, an apostrophe or a tab does not. The literals are split
  // after a hex escape because it would otherwise take the C of COLE as one more digit.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"ABCD", "Abcd"},
      {"HOTEL DE L'EUROPE", "Hotel De L'europe"},
      {"van der BERG", "Van Der Berg"},
      {"ST-JEAN", "St-jean"},
      {"\xC9" "COLE", "\xC9" "cole"},         // E acute stays a capital
      {"\xE9" "COLE", "\xC9" "cole"},
      {"\xD8" "STER", "\xD8" "ster"},         // O with stroke is never changed
      {"\xF8" "STER", "\xF8" "ster"},
      {"\xDE\xDF\xD0 \xFE\xFF\xF0", "\xDE\xDF\xD0 \xFE\xFF\xF0"},
      {"ONE\tTWO", "One\ttwo"},
      {"  LEADING", "  Leading"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string name = c.in;
    // Works in place on text that ends in a zero byte, which data() provides even for the empty
    // string.
    NormalizeNameCase(name.data());
    EXPECT_EQ(c.out, name) << c.in;
  }
}

TEST(LmqImporter, PointRecordsOfBothUnits) {
  Imported r = Import(Point(1, 51234, 523456, "ABCD") + Point(11, 51234, 523456, "ABCD"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ("", r.output);
  // The same numbers come out ten times as large for type 1 and unchanged for type 11.
  EXPECT_EQ(Entry(512340, 5234560, "Abcd") + Entry(51234, 523456, "Abcd"), Entries(r.category));
  EXPECT_EQ(15, ReadLe32(reinterpret_cast<const unsigned char*>(r.category.data())));
  // The first word of the trailer is 2 here, for the two points.
  EXPECT_EQ(2, ReadLe32(reinterpret_cast<const unsigned char*>(r.category.data()) + r.category.size() - 20));
}

TEST(LmqImporter, RecordsWithoutPoints) {
  // Type 0 with a body of 5 bytes. The explicit length keeps the leading zero byte in the string.
  std::string deleted = std::string("\x00\x05", 2) + "zzzzz";
  std::string nameless = std::string("\x0b\x08", 2) + Le32(7) + Le32(8);
  // Three bytes cannot hold the 8 of the coordinates, so no point comes of this. The nameless
  // record has just those 8 and gives an entry with an empty name.
  std::string shortBody = std::string("\x0b\x03", 2) + "abc";
  std::string other = std::string("\x05\x02", 2) + "zz";
  Imported r = Import(deleted + nameless + shortBody + other + Point(11, 1, 2, "B"));
  EXPECT_EQ(Entry(7, 8, "") + Entry(1, 2, "B"), Entries(r.category));

  Imported onlyDeleted = Import(deleted + deleted);
  // With no entries only the trailer remains, all of it zero.
  EXPECT_EQ(std::string(20, '\0'), onlyDeleted.category);
}

TEST(LmqImporter, LongRecordsKeepTheImportInStep) {
  // A deleted record with a body of 256 + 0x2c = 300 bytes.
  std::string big = std::string("\x10\x2c", 2) + std::string(300, 'q');
  // If the upper bits of the length were ignored, the body would seem 44 bytes long and the next
  // header would be read from among the q's.
  Imported r = Import(Point(11, 1, 1, "FIRST") + big + Point(11, 2, 2, "SECOND"));
  EXPECT_EQ(Entry(1, 1, "First") + Entry(2, 2, "Second"), Entries(r.category));

  // A point with a name of 300 bytes is read whole.
  Imported longName = Import(Point(11, 3, 3, std::string(300, 'A')) + Point(11, 4, 4, "X"));
  EXPECT_EQ(Entry(3, 3, std::string("A") + std::string(299, 'a')) + Entry(4, 4, "X"), Entries(longName.category));
}

TEST(LmqImporter, CutRecordEndsTheImport) {
  // The header promises a body of 13 bytes and 11 are left, so the record gives no entry although
  // its coordinates are complete.
  std::string cut = Point(11, 5, 5, "LAST");
  Imported r = Import(Point(11, 1, 1, "A") + cut.substr(0, cut.size() - 2));
  EXPECT_EQ(Entry(1, 1, "A"), Entries(r.category));
}

// Only points strictly inside the world are carried, after the tenfold of
// type 1 (1e-4 degree); the rest are skipped with their record's offset.
TEST(LmqImporter, PointsNotInsideTheWorldAreSkipped) {
  struct Case {
    int type;
    std::int32_t x, y;
    bool kept;
  } cases[] = {
      {1, 1799999, 899999, true},     {1, -1799999, -899999, true},  {1, 1800000, 0, false},
      {1, -1800000, 0, false},        {1, 0, 900000, false},         {1, 0, -900000, false},
      {1, 300000000, 1, false},       // the tenfold passes 32 bits
      {11, 17999999, 8999999, true},  {11, -17999999, -8999999, true}, {11, 18000000, 0, false},
      {11, -18000000, 0, false},      {11, 0, 9000000, false},       {11, 0, -9000000, false},
      {11, 2147483646, 1, false},     {11, -2147483647 - 1, 1, false},
  };
  // All cases share one file, so a kept point after a skipped one shows that reading goes on. Each
  // record has 2 + 10 = 12 bytes, which puts the first skipped one, the third case, at offset 24.
  std::string input, expectedOutput, expectedEntries;
  for (const Case& c : cases) {
    std::string record = Point(c.type, c.x, c.y, "P");
    std::int64_t scale = c.type == 1 ? 10 : 1;
    if (c.kept) {
      expectedEntries += Entry(static_cast<std::int32_t>(c.x * scale), static_cast<std::int32_t>(c.y * scale), "P");
    } else {
      // The size of the input is this record's offset only until the record is appended below.
      expectedOutput += "Skipping point at offset " + std::to_string(input.size()) + ": coordinates out of range\n";
    }
    input += record;
  }
  Imported r = Import(input);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(expectedOutput, r.output);
  EXPECT_EQ(expectedEntries, Entries(r.category));
}

// A name of up to 1,013 bytes makes an entry of 1,024 bytes, the most the
// record table reads; a longer one is skipped, after the coordinate test.
TEST(LmqImporter, NamesLongerThan1013BytesAreSkipped) {
  std::string fits = Point(11, 1, 1, std::string(1013, 'A'));
  std::string tooLong = Point(11, 2, 2, std::string(1014, 'B'));
  // Fails both tests, with a tenfold of 3,000,000,000 and a name of 2,000 bytes. The message
  // expected for it shows which test comes first.
  std::string farAndLong = Point(1, 300000000, 3, std::string(2000, 'C'));
  // A name without its zero byte runs to the end of the body.
  std::string unterminated = std::string("\x3b\xfe", 2) + Le32(4) + Le32(4) + std::string(1014, 'D');  // 1,022 bytes
  Imported r = Import(fits + tooLong + farAndLong + unterminated + Point(11, 5, 5, "E"));
  ASSERT_TRUE(r.ok);
  // The first record takes 2 + 8 + 1013 + 1 = 1,024 bytes, so the three skipped ones start at
  // 1024, 2049 and 4060.
  std::size_t offset = fits.size();
  EXPECT_EQ("Skipping point at offset " + std::to_string(offset) + ": name too long\n" +
                "Skipping point at offset " + std::to_string(offset + tooLong.size()) +
                ": coordinates out of range\n" + "Skipping point at offset " +
                std::to_string(offset + tooLong.size() + farAndLong.size()) + ": name too long\n",
            r.output);
  std::string entries = Entries(r.category);
  EXPECT_EQ(1024, ReadLe32(reinterpret_cast<const unsigned char*>(entries.data())));
  EXPECT_EQ(Entry(1, 1, std::string("A") + std::string(1012, 'a')) + Entry(5, 5, "E"), entries);
}

// Thousands of points with the longest names: their strings, many times
// what one room of the table takes, all arrive, in their order.
TEST(LmqImporter, ManyLongNamesArriveWhole) {
  constexpr int kPoints = 20000;  // 20 MB of names
  std::string bytes, expected;
  for (int i = 0; i < kPoints; ++i) {
    // "PXX...X<i>" of 1,013 bytes, which the import writes "Pxx...x<i>".
    std::string digits = std::to_string(i);
    // Both strings keep their 1,013 bytes, since the digits replace as many characters at the end.
    // The number makes each name different, so a lost or swapped entry shows.
    std::string name(1013, 'X'), kept(1013, 'x');
    name[0] = kept[0] = 'P';
    name.replace(1013 - digits.size(), digits.size(), digits);
    kept.replace(1013 - digits.size(), digits.size(), digits);
    bytes += test::LmqPoint(11, i, -i, name);
    expected += Le32(8 + 1013 + 3) + Le32(i) + Le32(-i) + kept + std::string(3, '\0');
  }
  Imported r = Import(bytes);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ("", r.output);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, some 20 MB each, on a
  // mismatch.
  EXPECT_TRUE(Entries(r.category) == expected) << "the entries differ";
}

Imported ImportWith(const std::string& bytes, const ImportOptions& options) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "in.lmq", bytes);
  ImportedPoints points;
  WorkerPool pool(3);
  std::string output;
  // One sink serves both the opening of the file and the import, so messages of either end up in
  // the output.
  auto sink = [&](std::string_view line) { output += line; };
  FileReader input(kInputReaderBuffer);
  // An ASSERT macro cannot stand here, as it returns without a value.
  EXPECT_TRUE(OpenInputFile(dir / "in.lmq", &input, sink));
  bool ok = ImportLmqFile(dir / "in.lmq", &input, options, &points, pool, sink);
  return {ok, output, test::CategoryEntries(*points.table) + test::CategoryTrailer(points.bounds)};
}

TEST(LmqImporter, NamesAreConvertedBeforeTheirCaseIsFixed) {
  const TextEncoding utf8{true, CodePage::kCp1252};
  struct Case {
    const char* what;
    std::optional<TextEncoding> input;
    TextEncoding overlay;
    std::string name, stored, notes;
  };
  // "ŁÓDŹ" into CP1252 shows the order: conversion gives "LÓDZ", which the note quotes, and only
  // then does the case change give "Lódz". In the UTF-8 and CP1250 overlays just the ASCII D
  // becomes small.
  const std::vector<Case> cases = {
      {"into UTF-8: multi-byte letters stay whole", utf8, utf8, "ÉCOLE ŁÓDŹ", "École ŁÓdŹ", ""},
      {"into CP1252: the Latin-1 letters are cased", utf8, TextEncoding{}, "ÉCOLE ZÜRICH", "\xC9" "cole Z\xFCrich",
       ""},
      {"into CP1252: converted, then cased", utf8, TextEncoding{}, "ŁÓDŹ", "L\xF3" "dz",
       "Note: 1 strings changed to fit CP1252\n\toffset 12: \"ŁÓDŹ\" -> \"LÓDZ\"\n"},
      {"into CP1250: ASCII letters only", utf8, TextEncoding{false, CodePage::kCp1250}, "ŁÓDŹ",
       "\xA3\xD3" "d\x8F", ""},
      {"into ISO-8859-1: the Latin-1 letters are cased", utf8, TextEncoding{false, CodePage::kIso8859_1},
       "ÀL'ÎLE", "\xC0l'\xEEle", ""},
      {"CP1250 into CP1250: ASCII letters only", TextEncoding{false, CodePage::kCp1250},
       TextEncoding{false, CodePage::kCp1250}, "\xA3\xD3" "D\x8F", "\xA3\xD3" "d\x8F", ""},
      {"no encoding: the bytes as Latin-1, as always", std::nullopt, utf8, "ZÜRICH", "Z\xE3\x9C" "rich", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportOptions options;
    options.input = c.input;
    options.overlay = c.overlay;
    // The leading record takes 2 + 8 + 1 + 1 = 12 bytes, hence the offset 12 in the expected note.
    Imported r = ImportWith(Point(11, 5, 6, "X") + Point(11, 100, 200, c.name), options);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(c.notes, r.output);
    EXPECT_EQ(Entry(5, 6, "X") + Entry(100, 200, c.stored), Entries(r.category));
  }
}

TEST(LmqImporter, ChangesAreNumberedByTheirOffsetInTheFile) {
  // Enough records for several blocks; the changed names lie in the first
  // and in the last.
  ImportOptions options;
  options.input = TextEncoding{true, CodePage::kCp1252};
  std::string bytes = Point(1, 1, 1, "北");
  const std::string filler = Point(11, 7, 8, std::string(200, 'a'));
  while (bytes.size() < (std::size_t{3} << 20)) bytes += filler;
  // Taken before the last record is appended, so it is that record's offset in the whole file; an
  // offset counted from the start of a block would differ.
  const std::size_t last = bytes.size();
  bytes += Point(11, 9, 9, "ǅ ĦAŁ");
  Imported r = ImportWith(bytes, options);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ("Note: 2 strings changed to fit CP1252\n"
            "\toffset 0: \"北\" -> \"?\"\n"
            "\toffset " + std::to_string(last) + ": \"ǅ ĦAŁ\" -> \"Dz HAL\"\n",
            r.output);
  const std::string entries = Entries(r.category);
  // Type 1 turns the coordinates 1, 1 into 10, 10, and position 0 means the entry comes first.
  EXPECT_EQ(0u, entries.find(Entry(10, 10, "?")));
  // The match must end where the entries end, so this one comes last. Its name is cased, while the
  // note above quotes it as converted.
  EXPECT_EQ(entries.size() - Entry(9, 9, "Dz Hal").size(), entries.rfind(Entry(9, 9, "Dz Hal")));
}

}  // namespace
}  // namespace lmk
