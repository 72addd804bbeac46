#include "lmk/point_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lib/text/point_line_put.h"

namespace lmk {
namespace {

std::string Line(std::int32_t x, std::int32_t y, std::uint8_t type, std::string_view name,
                 std::string_view second = {}, std::string_view third = {}) {
  LmkRecord r;
  r.type = type;
  r.x = x;
  r.y = y;
  r.name = name;
  r.second = second;
  r.third = third;
  std::string line;
  AppendPointLine(&line, r);
  return line;
}

// The forms of an extended record's line: a further string is worth a field
// unless it is empty or a single blank; a worthy third string brings the
// second along whatever it is.
TEST(PointLine, ChoosesTheFormAndWritesTheCanonicalNumbers) {
  struct Case {
    const char* second;
    const char* third;
    const char* line;
  };
  const Case cases[] = {
      {"", "", "   0.00100 ,    0.00050 , \"A\"\r\n"},
      {"B", "", "   0.00100 ,    0.00050 , \"A\" , \"B\"\r\n"},
      {"", "C", "   0.00100 ,    0.00050 , \"A\" , \"\" , \"C\"\r\n"},
      {"B", " ", "   0.00100 ,    0.00050 , \"A\" , \"B\"\r\n"},
      {" ", " ", "   0.00100 ,    0.00050 , \"A\"\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Line(100, 50, 3, "A", c.second, c.third), c.line) << c.line;
  // A type 2 record shows its name alone.
  EXPECT_EQ(Line(-123456, 5212345, 2, "Dom", "x", "y"), "  -1.23456 ,   52.12345 , \"Dom\"\r\n");
  // So does a record of any other type a caller may hand over: the line has
  // at most three strings whatever the record says.
  for (std::uint8_t type : {0, 1, 4, 255}) {
    EXPECT_EQ(Line(0, 0, type, "N", "x", "y"), "   0.00000 ,    0.00000 , \"N\"\r\n") << int(type);
  }
  // Line feeds inside strings are written as the platform-neutral line end.
  EXPECT_EQ(Line(0, 0, 3, "a\nb", "c\n"), "   0.00000 ,    0.00000 , \"a\r\nb\" , \"c\r\n\"\r\n");
  // A double quote without a single one is written between single quotes.
  EXPECT_EQ(Line(0, 0, 3, "Magdeburg \"City\"", "it's \"x\""),
            "   0.00000 ,    0.00000 , 'Magdeburg \"City\"' , \"it's \"x\"\"\r\n");
}

// A point given by its coordinates shows exactly the strings it is given,
// empty ones too, in the unit it is given.
TEST(PointLine, ShowsEveryStringGiven) {
  std::string line;
  AppendPointLine(&line, 51234, -1, CoordinateUnit::kUnit1e4, "Hotel");
  EXPECT_EQ(line, "   5.12340 ,   -0.00010 , \"Hotel\"\r\n");
  line.clear();
  AppendPointLine(&line, 51234, -1, CoordinateUnit::kUnit1e5, "", " ");
  EXPECT_EQ(line, "   0.51234 ,   -0.00001 , \"\" , \" \"\r\n");
  line = "before\n";
  AppendPointLine(&line, 0, 0, CoordinateUnit::kUnit1e5, "a", "", "it's \"c\"\n");
  EXPECT_EQ(line, "before\n   0.00000 ,    0.00000 , \"a\" , \"\" , \"it's \"c\"\r\n\"\r\n");
}

// LmkText's writer puts the same line in place, within kPointLineRoomMax
// for the longest record the lenient reader gives: 4,096 bytes of strings,
// all line feeds, with the widest coordinates.
TEST(PointLine, PutInPlaceMatchesTheAppendedLine) {
  const std::string feeds(4094, '\n');
  LmkRecord r;
  r.type = 3;
  r.x = INT32_MIN;
  r.y = INT32_MIN;
  r.name = std::string_view(feeds).substr(0, 4092);
  r.second = "\n";
  r.third = "\n";
  for (std::uint8_t type : {2, 3}) {
    r.type = type;
    std::string appended;
    AppendPointLine(&appended, r);
    std::string put(kPointLineRoomMax, '\0');
    put.resize(static_cast<std::size_t>(PutPointLine(put.data(), r) - put.data()));
    EXPECT_EQ(appended, put);
    EXPECT_LE(appended.size(), kPointLineRoomMax);
  }
}

// The line of a point record made straight from its body: the name ends at
// its first zero byte or at the end of the room, and nothing after the zero
// counts, not even for the choice of the quote.
TEST(PointLine, NameLineEndsAtTheZeroOrTheRoom) {
  struct Case {
    std::string body;  // the name's bytes onwards
    std::size_t room;
    const char* line;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"Dom\0junk"s, 8, "  -1.23456 ,   52.12345 , \"Dom\"\r\n"},
      {"Domplatz"s, 3, "  -1.23456 ,   52.12345 , \"Dom\"\r\n"},
      {"\0x"s, 2, "  -1.23456 ,   52.12345 , \"\"\r\n"},
      {""s, 0, "  -1.23456 ,   52.12345 , \"\"\r\n"},
      {"a\"b\0'"s, 5, "  -1.23456 ,   52.12345 , 'a\"b'\r\n"},
      {"a'b\0\""s, 5, "  -1.23456 ,   52.12345 , \"a'b\"\r\n"},
      {"a\"'b\0"s, 5, "  -1.23456 ,   52.12345 , \"a\"'b\"\r\n"},
      {"a\nb\n\0\n"s, 6, "  -1.23456 ,   52.12345 , \"a\r\nb\r\n\"\r\n"},
      {"\xe9t\xe9\0"s, 4, "  -1.23456 ,   52.12345 , \"\xe9t\xe9\"\r\n"},
  };
  for (const Case& c : cases) {
    std::string put(kPointLineRoomMax, '\0');
    put.resize(static_cast<std::size_t>(PutNameLine(put.data(), -123456, 5212345, c.body.data(), c.room) - put.data()));
    EXPECT_EQ(put, c.line) << c.line;
  }
  // Each marked byte at every place of names up to three words long, alone
  // or with a quote at the end (which picks the quote only together with
  // what came before): the line is the one of the name cut at the zero.
  for (char marked : {'\0', '"', '\'', '\n'}) {
    for (char last : {'x', '"', '\''}) {
      for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
          std::string body(length, 'x');
          body[length - 1] = last;
          body[at] = marked;
          std::string name = body.substr(0, body.find('\0'));
          std::string expected;
          AppendPointLine(&expected, 1, -2, CoordinateUnit::kUnit1e5, name);
          std::string put(kPointLineRoomMax, '\0');
          put.resize(static_cast<std::size_t>(PutNameLine(put.data(), 1, -2, body.data(), length) - put.data()));
          EXPECT_EQ(put, expected) << int(marked) << " at " << at << " of " << length << " before " << last;
        }
      }
    }
  }
  // The longest name a record can hold, all line feeds and without a zero,
  // at the widest coordinates: the same line as the record's, in the room.
  const std::string feeds(4088, '\n');
  LmkRecord r;
  r.type = 2;
  r.x = INT32_MIN;
  r.y = INT32_MAX;
  r.name = feeds;
  std::string appended;
  AppendPointLine(&appended, r);
  std::string put(kPointLineRoomMax, '\0');
  put.resize(static_cast<std::size_t>(PutNameLine(put.data(), r.x, r.y, feeds.data(), feeds.size()) - put.data()));
  EXPECT_EQ(put, appended);
  EXPECT_LE(put.size(), kPointLineRoomMax);
}

}  // namespace
}  // namespace lmk
