#include "lmk/point_line.h"

#include <gtest/gtest.h>

#include <string>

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
  // Line feeds inside strings are written as the platform-neutral line end.
  EXPECT_EQ(Line(0, 0, 3, "a\nb", "c\n"), "   0.00000 ,    0.00000 , \"a\r\nb\" , \"c\r\n\"\r\n");
  // A double quote without a single one is written between single quotes.
  EXPECT_EQ(Line(0, 0, 3, "Magdeburg \"City\"", "it's \"x\""),
            "   0.00000 ,    0.00000 , 'Magdeburg \"City\"' , \"it's \"x\"\"\r\n");
  std::string lmq;
  const std::string_view name = "Hotel";
  AppendPointLine(&lmq, 51234, -1, CoordinateUnit::kUnit1e4, &name, 1);
  EXPECT_EQ(lmq, "   5.12340 ,   -0.00010 , \"Hotel\"\r\n");
}

}  // namespace
}  // namespace lmk
