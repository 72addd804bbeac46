/*
 * Runs one table of lines through the in-place parser and then through the public parse, so both
 * must agree on outcome, coordinates and strings. Separate tests cover what the table cannot show:
 * the state of the buffer after a rejected line, the sign of a zero, and digit runs too long for
 * plain double arithmetic. The in-place tests hand over a std::string, because the parser may
 * write zero bytes into its input.
 */
#include "lib/text/poi_fields.h"

#include <gtest/gtest.h>

#include "lmk/poi_line.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace lmk {
namespace {

// The coordinates and strings count only when `result` is 0. Rows with another result hold zeros
// and empty strings as fillers: "180 0 x" lists longitude 0, although the parser leaves 180 there.
struct ParseCase {
  const char* line;
  int result;
  double longitude;
  double latitude;
  const char* name;
  const char* second;
  const char* third;
};

// Test names show the line, with its control bytes escaped.
void PrintTo(const ParseCase& c, std::ostream* os) {
  // GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the
  // namespace of ParseCase.
  for (const char* p = c.line; *p; ++p) {
    // Where char is signed, a byte such as 0xEF would be negative and index outside kHex after the
    // shift. A carriage return, 13, comes out as \x0D.
    unsigned char b = static_cast<unsigned char>(*p);
    if (b >= 32 && b < 127) {
      *os << *p;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      *os << "\\x" << kHex[b >> 4] << kHex[b & 15];
    }
  }
}

// The empty fixture ties both parameterized tests to the one table, so a new row is checked by
// both parses.
class ParsePoiFieldsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsePoiFieldsTest, GivesResultAndFields) {
  const ParseCase& c = GetParam();
  // The parsed strings point into this copy, so it must outlive the comparisons below.
  std::string buffer = c.line;
  PoiFields point;
  int result = ParsePoiFields(buffer.data(), &point);
  ASSERT_EQ(c.result, result) << c.line;
  if (result != kPoiPoint) return;
  EXPECT_DOUBLE_EQ(c.longitude, point.longitude) << c.line;
  EXPECT_DOUBLE_EQ(c.latitude, point.latitude) << c.line;
  EXPECT_STREQ(c.name, point.name) << c.line;
  EXPECT_STREQ(c.second, point.second) << c.line;
  EXPECT_STREQ(c.third, point.third) << c.line;
}

// The public parse follows the same rules on the line's bytes.
TEST_P(ParsePoiFieldsTest, PublicParseGivesTheSame) {
  const ParseCase& c = GetParam();
  PoiLine line = ParsePoiLine(c.line);
  // Whatever is not named here becomes kSyntaxError; in the table that is only -1.
  const PoiLineOutcome expected = c.result == kPoiPoint        ? PoiLineOutcome::kPoint
                                  : c.result == kPoiIgnored    ? PoiLineOutcome::kIgnored
                                  : c.result == kPoiOutOfRange ? PoiLineOutcome::kOutOfRange
                                                               : PoiLineOutcome::kSyntaxError;
  ASSERT_EQ(expected, line.outcome()) << c.line;
  if (c.result != kPoiPoint) return;
  EXPECT_DOUBLE_EQ(c.longitude, line.longitude()) << c.line;
  EXPECT_DOUBLE_EQ(c.latitude, line.latitude()) << c.line;
  EXPECT_EQ(c.name, line.name()) << c.line;
  EXPECT_EQ(c.second, line.second()) << c.line;
  EXPECT_EQ(c.third, line.third()) << c.line;
}

// Minutes are not limited to 59: "12:75" is 12 + 75/60 = 13.25. "4'30''36" is 4 + 30/60 + 36/3600
// = 4.51, while "4'30'36" fails because a lone single quote does not introduce seconds and is no
// separator either. Only the longitude needs whitespace or a comma after it, which is why
// "52.25Name" passes.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParsePoiFieldsTest,
    ::testing::Values(
        // The canonical form the dumper writes.
        ParseCase{"   4.12345 ,   52.12345 , \"Name\"\r\n", 0, 4.12345, 52.12345, "Name", "", ""},
        ParseCase{"  -4.12345 ,  -52.12345 , \"A\" , \"B\" , \"C\"\r\n", 0, -4.12345, -52.12345, "A", "B", "C"},
        // Ignored lines.
        ParseCase{"    \r\n", -2, 0, 0, "", "", ""},
        ParseCase{"", -2, 0, 0, "", "", ""},
        ParseCase{"   ; comment\n", -2, 0, 0, "", "", ""},
        // Syntax errors.
        ParseCase{"+4.5 52.25 Name\n", -1, 0, 0, "", "", ""},
        ParseCase{"\xEF\xBB\xBF" "4.5 52.25 Name\n", -1, 0, 0, "", "", ""},
        ParseCase{"4.5;52.25\n", -1, 0, 0, "", "", ""},
        ParseCase{"4.5", -1, 0, 0, "", "", ""},
        ParseCase{"4.5\n", -1, 0, 0, "", "", ""},
        ParseCase{"4\xB0 52 Name\n", -1, 0, 0, "", "", ""},
        ParseCase{"4'30'36 52 Name\n", -1, 0, 0, "", "", ""},
        ParseCase{"4:30.5 52 Name\n", -1, 0, 0, "", "", ""},
        ParseCase{"4.5 x52\n", -1, 0, 0, "", "", ""},
        // Separators are optional; nothing needs to follow the latitude.
        ParseCase{"4.5 52.25 Name\n", 0, 4.5, 52.25, "Name", "", ""},
        ParseCase{"4.5,52.25Name", 0, 4.5, 52.25, "Name", "", ""},
        ParseCase{"4.5 52.25", 0, 4.5, 52.25, "", "", ""},
        // Sexagesimal notations.
        ParseCase{"4:30, 52:15:36 x", 0, 4.5, 52.26, "x", "", ""},
        ParseCase{"4'30''36 0 x", 0, 4.51, 0, "x", "", ""},
        ParseCase{"4'30\"36 0 x", 0, 4.51, 0, "x", "", ""},
        ParseCase{"12:75 0", 0, 13.25, 0, "", "", ""},
        ParseCase{"12: 0", 0, 12, 0, "", "", ""},
        ParseCase{". 0", 0, 0, 0, "", "", ""},
        // Two single quotes after the latitude's seconds: an empty quoted name.
        ParseCase{"1 52:15:36''rest", 0, 1, 52.26, "", "rest", ""},
        // Range: both bounds exclusive.
        ParseCase{"180 0 x", -4, 0, 0, "", "", ""},
        ParseCase{"-180 0 x", -4, 0, 0, "", "", ""},
        ParseCase{"0 90 x", -4, 0, 0, "", "", ""},
        ParseCase{"0 -90 x", -4, 0, 0, "", "", ""},
        ParseCase{"179.99999 -89.99999 x", 0, 179.99999, -89.99999, "x", "", ""},
        // Trimming: the name only.
        ParseCase{"1 2 Name\r\n", 0, 1, 2, "Name", "", ""},
        ParseCase{"1 2 a ,b ,c,d\n", 0, 1, 2, "a", "b ", "c"},
        // A last field that runs to the end of the line stops before its end
        // bytes, whatever they are; other whitespace stays.
        ParseCase{"5.1, 52.1, Dom Tower, Domplein 21\n", 0, 5.1, 52.1, "Dom Tower", "Domplein 21", ""},
        ParseCase{"5.1, 52.1, Dom Tower, Domplein 21\r\n", 0, 5.1, 52.1, "Dom Tower", "Domplein 21", ""},
        ParseCase{"5.1, 52.1, Dom Tower, Domplein 21\r\r\n", 0, 5.1, 52.1, "Dom Tower", "Domplein 21", ""},
        ParseCase{"5.1, 52.1, Dom Tower, Domplein 21", 0, 5.1, 52.1, "Dom Tower", "Domplein 21", ""},
        ParseCase{"1 2 a,b,c\r\n", 0, 1, 2, "a", "b", "c"},
        ParseCase{"1 2 a,b,c \t\r\n", 0, 1, 2, "a", "b", "c \t"},
        ParseCase{"1 2 a,b\rc\r\n", 0, 1, 2, "a", "b\rc", ""},
        ParseCase{"1 2 a,\r\n", 0, 1, 2, "a", "", ""},
        ParseCase{"1 2 a, b\r", 0, 1, 2, "a", "b", ""},
        ParseCase{"1 2 \"  Name  \" , \"x\"", 0, 1, 2, "  Name", "x", ""},
        // Quoting.
        ParseCase{"1 2 \"Name\" extra, \"x\"\n", 0, 1, 2, "Name", "extra", "x"},
        ParseCase{"1 2 'say \"hi\"' , \"it's\"", 0, 1, 2, "say \"hi\"", "it's", ""},
        ParseCase{"1 2 \"A\"B\"\r\n", 0, 1, 2, "A", "B\"", ""},
        // A quote never closed runs to the end of the line, less its end bytes.
        ParseCase{"1 2 \"unclosed, a\r\n", 0, 1, 2, "unclosed, a", "", ""},
        ParseCase{"1 2 a, 'unclosed, b\r\n", 0, 1, 2, "a", "unclosed, b", ""},
        ParseCase{"1 2 a, b, \"c\r\r\n", 0, 1, 2, "a", "b", "c"},
        ParseCase{"1 2 a, b, \"\r\n", 0, 1, 2, "a", "b", ""},
        ParseCase{"1 2 'a','b','c','d'", 0, 1, 2, "a", "b", "c"}));

// An empty digit run reads as 0, which the minus then negates. Since -0.0 == 0.0, only signbit can
// tell the two apart.
TEST(ParsePoiFields, LoneMinusIsMinusZero) {
  std::string line = "- 0 x";
  PoiFields point;
  ASSERT_EQ(kPoiPoint, ParsePoiFields(line.data(), &point));
  EXPECT_EQ(0.0, point.longitude);
  EXPECT_TRUE(std::signbit(point.longitude));
}

// The latitude of 90 is rejected only after NextField has replaced the closing quote with a zero
// byte. The opening quote stays, as the field starts behind it.
TEST(ParsePoiFields, CutsFieldsBeforeTheRangeTest) {
  // The caller prints the buffer of a rejected line: it must end at the first cut.
  std::string line = "0 90 \"Name\" , \"x\"\n";
  PoiFields point;
  ASSERT_EQ(kPoiOutOfRange, ParsePoiFields(line.data(), &point));
  EXPECT_STREQ("0 90 \"Name", line.c_str());
}

// The semicolon after the longitude ends the parse before NextField has written its first zero
// byte.
TEST(ParsePoiFields, SyntaxErrorLeavesTheLineWhole) {
  std::string line = "4.5;52.25\r\n";
  PoiFields point;
  ASSERT_EQ(kPoiSyntaxError, ParsePoiFields(line.data(), &point));
  EXPECT_STREQ("4.5;52.25\r\n", line.c_str());
}

TEST(ReadDigits, LongRunsKeepTheirValue) {
  // A fraction of 400 digits still divides to its value below 1.
  std::string fraction = "1." + std::string(400, '3') + " 0 x";
  // Plain doubles would overflow in both the digits and the scale, and infinity divided by
  // infinity is NaN. WideValue keeps the exponents apart and subtracts them after dividing the
  // mantissas.
  PoiFields point;
  ASSERT_EQ(kPoiPoint, ParsePoiFields(fraction.data(), &point));
  EXPECT_DOUBLE_EQ(1.0 + 1.0 / 3.0, point.longitude);

  std::string digits = std::string(350, '1');
  double value = 0;
  char* end = ReadDigits(digits.data(), true, &value);
  EXPECT_EQ(digits.data() + digits.size(), end);
  EXPECT_DOUBLE_EQ(1.0 / 9.0, value);

  // A few hundred integer digits give infinity, and the point is out of range.
  std::string huge = std::string(400, '9') + " 0 x";
  ASSERT_EQ(kPoiOutOfRange, ParsePoiFields(huge.data(), &point));
  EXPECT_TRUE(std::isinf(point.longitude));

  // ReadDigits takes digits only, so the call skips "0.". The 300 zeros still count towards the
  // scale: 301 digits give 5 / 10^301 = 5e-301.
  std::string tiny = "0." + std::string(300, '0') + "5";
  ReadDigits(tiny.data() + 2, true, &value);
  EXPECT_GT(value, 0.0);
  EXPECT_NEAR(5e-301, value, 1e-310);
}

TEST(ReadDigits, MatchesDigitByDigitDoubleArithmetic) {
  // Below 300 digits nothing leaves a double's exponent range, so the plain
  // loop is the definition.
  std::uint64_t state = 88172645463325252ull;
  // Lengths of 1 to 40 fall on both sides of the 15-digit limit where ReadDigits changes method.
  // The fixed, nonzero seed gives the same strings on each run; a state of zero would stay zero.
  for (int round = 0; round < 20000; ++round) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::string digits;
    std::size_t length = 1 + state % 40;
    for (std::size_t i = 0; i < length; ++i) digits += static_cast<char>('0' + (state >> (i % 60)) % 10);
    double v = 0, scale = 1;
    for (char c : digits) {
      v = v * 10 + (c - '0');
      scale *= 10;
    }
    // No digit run can yield -1, so an output left unwritten fails the comparison.
    double whole = -1, fraction = -1;
    ReadDigits(digits.data(), false, &whole);
    ReadDigits(digits.data(), true, &fraction);
    // Equality is exact on purpose: the reader must round at each step just as the plain loop
    // does, not merely come close.
    ASSERT_EQ(v, whole) << digits;
    ASSERT_EQ(v / scale, fraction) << digits;
  }
}

// An empty run is 0 in both modes, the fraction being 0 / 10^0. Leading zeros count as digits:
// "05" is 5 / 100 = 0.05.
TEST(ReadDigits, ShortRunsMatchPlainDoubleArithmetic) {
  struct Case {
    const char* text;
    bool fraction;
    double expected;
  } cases[] = {
      {"", false, 0}, {"5", true, 0.5}, {"05", true, 0.05}, {"12345", true, 0.12345},
      {"99999", true, 0.99999}, {"1234567", false, 1234567}, {"", true, 0},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    double value = -1;
    ReadDigits(text.data(), c.fraction, &value);
    EXPECT_EQ(c.expected, value) << c.text;
  }
}

}  // namespace
}  // namespace lmk
