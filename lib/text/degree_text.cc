#include "lib/text/degree_text.h"

#include <cstring>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Why the exact decimal is what printf shows: the double product differs from
// v / 10^k by at most two roundings, a relative 2^-52, which for |v| <= 2^31
// is below 5e-11 degrees. The five-decimal text rounds to a multiple of 1e-5,
// and v / 10^k already is one, so the product is always far nearer to it than
// the half step of 5e-6 at which rounding could go the other way. The result
// is never zero for v != 0, so no "-0.00000" can appear either.

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// `units` is |v| in 1e-5 degree (up to 10 * 2^31, hence 64 bits).
std::size_t FormatUnits(bool negative, std::uint64_t units, char* out) {
  if (units < 100000000) {
    // At most three whole digits, as every coordinate on the map has: the
    // text fills the field of ten exactly, blanks first. Digits go in pairs,
    // each worked out apart from the others.
    std::uint32_t whole = static_cast<std::uint32_t>(units / 100000);
    std::uint32_t fraction = static_cast<std::uint32_t>(units % 100000);
    std::memcpy(out, "          ", 10);
    out[4] = '.';
    out[5] = static_cast<char>('0' + fraction / 10000);
    std::memcpy(out + 6, kDigitPairs + 2 * (fraction / 100 % 100), 2);
    std::memcpy(out + 8, kDigitPairs + 2 * (fraction % 100), 2);
    char* p = out + 3;
    if (whole >= 10) {
      std::memcpy(out + 2, kDigitPairs + 2 * (whole % 100), 2);
      p = out + 2;
      if (whole >= 100) *--p = static_cast<char>('0' + whole / 100);
    } else {
      *p = static_cast<char>('0' + whole);
    }
    if (negative) *--p = '-';
    return 10;
  }
  char digits[kDegreeTextMax];
  char* p = digits + kDegreeTextMax;  // filled from the right
  for (int i = 0; i < 5; ++i) {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  *--p = '.';
  do {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0);
  if (negative) *--p = '-';
  std::size_t length = static_cast<std::size_t>(digits + kDegreeTextMax - p);
  std::size_t pad = length < 10 ? 10 - length : 0;
  for (std::size_t i = 0; i < pad; ++i) out[i] = ' ';
  for (std::size_t i = 0; i < length; ++i) out[pad + i] = p[i];
  return pad + length;
}

std::uint64_t Magnitude(std::int32_t v) {
  std::int64_t wide = v;
  return static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
}

}  // namespace

std::size_t FormatDegrees5(std::int32_t v, char* out) { return FormatUnits(v < 0, Magnitude(v), out); }

std::size_t FormatDegrees4(std::int32_t v, char* out) {
  return FormatUnits(v < 0, Magnitude(v) * 10, out);
}

LMK_END_NAMESPACE
