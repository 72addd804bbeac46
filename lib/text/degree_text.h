// Degrees as the POI text shows them: the "%10.5f" text of a stored integer
// coordinate times its scale, formed with integer arithmetic.
#ifndef LMK_LIB_DEGREE_TEXT_H_
#define LMK_LIB_DEGREE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Longest text either function writes: "-214748.36480".
constexpr std::size_t kDegreeTextMax = 13;

namespace degree_text_internal {

// The first four characters of every text below 1000 degrees: the whole
// degrees right-aligned behind blanks, the minus sign (negative, row 1) just
// before them. One look-up places sign and digits without a branch, which
// random coordinates would mispredict half of the time.
struct WholeDegrees {
  char text[2][1000][4];
};

constexpr WholeDegrees MakeWholeDegrees() {
  WholeDegrees t{};
  for (int negative = 0; negative < 2; ++negative) {
    for (int w = 0; w < 1000; ++w) {
      char* s = t.text[negative][w];
      for (int i = 0; i < 4; ++i) s[i] = ' ';
      int at = 3, v = w;
      do {
        s[at--] = static_cast<char>('0' + v % 10);
        v /= 10;
      } while (v != 0);
      if (negative) s[at] = '-';
    }
  }
  return t;
}

inline constexpr WholeDegrees kWholeDegrees = MakeWholeDegrees();

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The text of |v| = `units` in 1e-5 degree from 1000 degrees up (units up
// to 10 * 2^31).
std::size_t FormatWideUnits(bool negative, std::uint64_t units, char* out);

// `units` is |v| in 1e-5 degree.
inline std::size_t FormatUnits(bool negative, std::uint64_t units, char* out) {
  if (units >= 100000000) return FormatWideUnits(negative, units, out);
  // Every coordinate on the map: the text fills the field of ten exactly.
  std::uint32_t whole = static_cast<std::uint32_t>(units / 100000);
  std::uint32_t fraction = static_cast<std::uint32_t>(units % 100000);
  std::memcpy(out, kWholeDegrees.text[negative ? 1 : 0][whole], 4);
  out[4] = '.';
  out[5] = static_cast<char>('0' + fraction / 10000);
  std::memcpy(out + 6, kDigitPairs + 2 * (fraction / 100 % 100), 2);
  std::memcpy(out + 8, kDigitPairs + 2 * (fraction % 100), 2);
  return 10;
}

inline std::uint64_t Magnitude(std::int32_t v) {
  std::int64_t wide = v;
  return static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
}

}  // namespace degree_text_internal

// Writes the text of printf("%10.5f", (double)v * 0.00001) to `out` (no zero
// byte) and returns its length.
inline std::size_t FormatDegrees5(std::int32_t v, char* out) {
  return degree_text_internal::FormatUnits(v < 0, degree_text_internal::Magnitude(v), out);
}

// Writes the text of printf("%10.5f", (double)v * 0.0001) to `out` (no zero
// byte) and returns its length.
inline std::size_t FormatDegrees4(std::int32_t v, char* out) {
  return degree_text_internal::FormatUnits(v < 0, degree_text_internal::Magnitude(v) * 10, out);
}

LMK_END_NAMESPACE

#endif  // LMK_LIB_DEGREE_TEXT_H_
