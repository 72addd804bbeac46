/*
 * Runs the text importer on small inputs and compares its messages and the exact bytes of the
 * category file. Import does one run in a temporary directory and returns the result, the captured
 * output and the file, while Entry and Trailer build the expected bytes. Coordinates are in units
 * of 1/100000 degree, so 0.001 becomes 100.
 */
#include "builder/text_importer.h"

#include <gtest/gtest.h>

#include "lib/byte_order.h"
#include "tests/test_support.h"

namespace lmk {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

using test::Le32;

std::string Entry(std::int32_t x, std::int32_t y, const std::string& a, const std::string& b = "",
                  const std::string& c = "") {
  // Each string ends in a zero byte even when empty, so the name "Ab" alone takes 3 + 1 + 1 = 5
  // bytes.
  std::string strings = a + '\0' + b + '\0' + c + '\0';
  // The size field counts the two coordinates and the strings but not its own four bytes.
  return Le32(static_cast<std::int32_t>(8 + strings.size())) + Le32(x) + Le32(y) + strings;
}

// Five 32-bit fields, 20 bytes in all; the tests below cut that many off the end of the file.
std::string Trailer(std::int32_t count, std::int32_t e, std::int32_t n, std::int32_t w, std::int32_t s) {
  return Le32(count) + Le32(e) + Le32(n) + Le32(w) + Le32(s);
}

struct Imported {
  bool ok;
  std::string output;
  std::string category;
  bool extended;
};

Imported Import(const std::string& text) {
  TempDir dir;
  WriteFileBytes(dir / "in.asc", text);
  CategoryFileWriter category;
  testing::internal::CaptureStdout();
  bool ok = ImportPoiText(dir / "in.asc", dir / "poi.9999", &category);
  std::string output = testing::internal::GetCapturedStdout();
  return {ok, output, ReadFileBytes(dir / "poi.9999"), category.extended()};
}

TEST(TextImporter, CategoryFileBytes) {
  Imported r = Import("0.001 0.002 Ab\n0.003 0.0005 \"C\" , \"\" , \"t\"\n-0.0005 0.0001 x");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ("3 locations successfully read\n", r.output);
  // The first point's margin of one unit; later points move edges to themselves.
  EXPECT_EQ(Entry(100, 200, "Ab") + Entry(300, 50, "C", "", "t") + Entry(-50, 10, "x") +
                Trailer(3, 300, 201, -50, 10),
            r.category);
  // Checks the size field apart from the Entry helper: 8 bytes of coordinates and 5 of strings.
  EXPECT_EQ(13, ReadLe32(reinterpret_cast<const unsigned char*>(r.category.data())));
  EXPECT_TRUE(r.extended);
}

TEST(TextImporter, MarginComesFromTheFirstPointOnly) {
  Imported same = Import("0.001 0.002 a\n0.001 0.002 b\n");
  // The second point lies inside the box the first one made, 100 and 200 widened by one each way,
  // so no edge moves.
  EXPECT_EQ(Trailer(2, 101, 201, 99, 199), same.category.substr(same.category.size() - 20));
  Imported spread = Import("0.001 0.002 a\n0.003 0.002 b\n");
  // The second point lies at x = 300 and moves the east edge to exactly 300, not 301.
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
  Imported r = Import("1 2 A\n4.5;52.25\r\n0 90 \"Pole\" , \"x\"\n180 0\n");
  EXPECT_EQ(
      "Error parsing expression on line 2: 4.5;52.25\r\n\n"
      "Invalid coordinates on line 3: 0 90 \"Pole\n"
      "Invalid coordinates on line 4: 180 0\n\n"
      "1 locations successfully read\n",
      r.output);
}

TEST(TextImporter, LongLinesAreReadInPiecesOf1023Bytes) {
  // A point whose name fills the rest of the first piece; the second piece
  // (the last 477 bytes) is a line of its own.
  std::string name(1500 - 4, 'n');
  Imported r = Import("1 2 " + name + "\n3 4 B\n");
  EXPECT_EQ("Error parsing expression on line 2: " + std::string(477, 'n') + "\n\n" +
                "2 locations successfully read\n",
            r.output);
  EXPECT_EQ(Entry(100000, 200000, std::string(1019, 'n')), r.category.substr(0, 12 + 1019 + 3));
}

TEST(TextImporter, ConversionRoundsHalvesAwayFromZero) {
  // 4.123455 degrees are 412345.5 units and become 412346, and the negative value mirrors it; 0.4
  // units drop to 0, and -0.6 become -1.
  std::pair<double, std::int32_t> cases[] = {
      {4.12345, 412345}, {4.123455, 412346}, {-4.123455, -412346}, {-0.0, 0},
      {179.99999, 17999999}, {-179.99999, -17999999}, {0.000004, 0}, {-0.000006, -1},
  };
  for (auto [degrees, units] : cases) EXPECT_EQ(units, DegreesToUnits(degrees)) << degrees;
}

TEST(TextImporter, MissingInput) {
  TempDir dir;
  CategoryFileWriter category;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ImportPoiText(dir / "none.asc", dir / "poi.9999", &category));
  EXPECT_EQ("Error, could not open input file " + (dir / "none.asc") + "\n",
            testing::internal::GetCapturedStdout());
  EXPECT_FALSE(test::FileExists(dir / "poi.9999"));
}

}  // namespace
}  // namespace lmk
