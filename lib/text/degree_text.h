// Degrees as the POI text shows them: the "%10.5f" text of a stored integer
// coordinate times its scale, formed with integer arithmetic.
#ifndef LMK_LIB_DEGREE_TEXT_H_
#define LMK_LIB_DEGREE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Longest text either function writes: "-214748.36480".
constexpr std::size_t kDegreeTextMax = 13;

// Writes the text of printf("%10.5f", (double)v * 0.00001) to `out` (no zero
// byte) and returns its length.
std::size_t FormatDegrees5(std::int32_t v, char* out);

// Writes the text of printf("%10.5f", (double)v * 0.0001) to `out` (no zero
// byte) and returns its length.
std::size_t FormatDegrees4(std::int32_t v, char* out);

LMK_END_NAMESPACE

#endif  // LMK_LIB_DEGREE_TEXT_H_
