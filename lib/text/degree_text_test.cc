#include "lib/text/degree_text.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "gtest/gtest.h"

namespace lmk {
namespace {

std::string Fast(std::int32_t v, bool tenthousandths) {
  char buffer[kDegreeTextMax];
  std::size_t n = tenthousandths ? FormatDegrees4(v, buffer) : FormatDegrees5(v, buffer);
  return std::string(buffer, n);
}

// The reference: the stored integer taken as a double times the scale, as
// printf shows it.
std::string Printf(std::int32_t v, bool tenthousandths) {
  char buffer[64];
  double scale = tenthousandths ? 0.0001 : 0.00001;
  int n = std::snprintf(buffer, sizeof(buffer), "%10.5f", static_cast<double>(v) * scale);
  return std::string(buffer, static_cast<std::size_t>(n));
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(DegreeText, KnownTexts) {
  struct Case {
    std::int32_t v;
    bool tenthousandths;
    const char* text;
  } cases[] = {
      {0, false, "   0.00000"},          {1, false, "   0.00001"},
      {-1, false, "  -0.00001"},         {99999, false, "   0.99999"},
      {-99999, false, "  -0.99999"},     {100000, false, "   1.00000"},
      {-123456, false, "  -1.23456"},    {51234, false, "   0.51234"},
      {51234, true, "   5.12340"},       {-1, true, "  -0.00010"},
      {kMax, false, "21474.83647"},      {kMin, false, "-21474.83648"},
      {kMax, true, "214748.36470"},      {kMin, true, "-214748.36480"},
      {1799999999, true, "179999.99990"}, {-999999999, false, "-9999.99999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fast(c.v, c.tenthousandths), c.text) << c.v << " " << c.tenthousandths;
    EXPECT_EQ(Printf(c.v, c.tenthousandths), c.text) << c.v << " " << c.tenthousandths;
  }
}

// Every value in the ranges where the width, the sign and the carries change,
// a stride across the whole 32-bit range and a large random sample, in both
// scales: the text must be byte for byte what printf makes of the double.
TEST(DegreeText, MatchesPrintfEverywhere) {
  std::int64_t mismatches = 0;
  auto check = [&](std::int32_t v) {
    for (bool tenthousandths : {false, true}) {
      std::string fast = Fast(v, tenthousandths);
      std::string reference = Printf(v, tenthousandths);
      if (fast != reference && ++mismatches <= 10) {
        ADD_FAILURE() << v << " scale " << (tenthousandths ? "1e-4" : "1e-5") << ": " << fast
                      << " != " << reference;
      }
    }
  };
  for (std::int32_t v = -300000; v <= 300000; ++v) check(v);
  for (std::int64_t base : {std::int64_t{kMin}, std::int64_t{kMax} - 100000, std::int64_t{-1000000000},
                            std::int64_t{999900000}, std::int64_t{-100000000} - 50000,
                            std::int64_t{99950000}}) {
    for (std::int64_t v = base; v <= base + 100000; ++v) check(static_cast<std::int32_t>(v));
  }
  for (std::int64_t v = kMin; v <= kMax; v += 4093) check(static_cast<std::int32_t>(v));
  std::mt19937 random(20240521);
  std::uniform_int_distribution<std::int32_t> any(kMin, kMax);
  for (int i = 0; i < 1000000; ++i) check(any(random));
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace lmk
