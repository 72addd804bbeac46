#include "lib/degree_text.h"

#include <cstring>

namespace lmk {

// Why the exact decimal is what printf shows: the double product differs from
// v / 10^k by at most two roundings, a relative 2^-52, which for |v| <= 2^31
// is below 5e-11 degrees. The five-decimal text rounds to a multiple of 1e-5,
// and v / 10^k already is one, so the product is always far nearer to it than
// the half step of 5e-6 at which rounding could go the other way. The result
// is never zero for v != 0, so no "-0.00000" can appear either.

namespace {

// `units` is |v| in 1e-5 degree (up to 10 * 2^31, hence 64 bits).
std::size_t FormatUnits(bool negative, std::uint64_t units, char* out) {
  if (units < 100000000) {
    // At most three whole digits, as every coordinate on the map has: the
    // text fills the field of ten exactly, blanks first.
    std::uint32_t whole = static_cast<std::uint32_t>(units / 100000);
    std::uint32_t fraction = static_cast<std::uint32_t>(units % 100000);
    std::memcpy(out, "          ", 10);
    for (int i = 9; i > 4; --i) {
      out[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    out[4] = '.';
    char* p = out + 4;
    do {
      *--p = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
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

}  // namespace lmk
