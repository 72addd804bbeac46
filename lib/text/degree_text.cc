#include "lib/text/degree_text.h"

#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Why the exact decimal is what printf shows: the double product differs from
// v / 10^k by at most two roundings, a relative 2^-52, which for |v| <= 2^31
// is below 5e-11 degrees. The five-decimal text rounds to a multiple of 1e-5,
// and v / 10^k already is one, so the product is always far nearer to it than
// the half step of 5e-6 at which rounding could go the other way. The result
// is never zero for v != 0, so no "-0.00000" can appear either.

namespace degree_text_internal {

std::size_t FormatWideUnits(bool negative, std::uint64_t units, char* out) {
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

}  // namespace degree_text_internal

LMK_END_NAMESPACE
