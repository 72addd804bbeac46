#include "lib/text/poi_fields.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

char* SkipSpace(char* p) {
  while (IsPoiSpace(*p)) ++p;
  return p;
}

// Whitespace, at most one comma, whitespace.
char* SkipSeparator(char* p) {
  p = SkipSpace(p);
  if (*p == ',') p = SkipSpace(p + 1);
  return p;
}

// A field that runs to the end of the text: the line's end bytes are not
// part of it. Returns the end of the field, where every later field is empty.
char* CutBeforeLineEnd(char* start) {
  char* end = start + std::strlen(start);
  while (end > start && (end[-1] == '\r' || end[-1] == '\n')) --end;
  *end = '\0';
  return end;
}

bool StartsNumber(char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// A double whose exponent range is extended by a separate power of two, so
// that a run of several hundred digits neither overflows nor loses its value.
// Multiplying by 10 and adding a digit round exactly as double arithmetic
// with an unbounded exponent would.
struct WideValue {
  double mantissa = 0;
  int exponent = 0;  // value = mantissa * 2^exponent

  void TimesTenPlus(int digit) {
    mantissa = mantissa * 10 + (exponent == 0 ? digit : std::ldexp(digit, -exponent));
    if (mantissa > 0x1p900) {
      mantissa = std::ldexp(mantissa, -900);
      exponent += 900;
    }
  }
};

}  // namespace

char* ReadDigits(char* p, bool fraction, double* value) {
  // Up to 15 digits the value and the scale are exact in a double, so whole
  // numbers give the same result as the digit-by-digit arithmetic.
  static constexpr double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::uint64_t whole = 0;
  int digits = 0;
  while (digits < 15 && *p >= '0' && *p <= '9') {
    whole = whole * 10 + static_cast<std::uint64_t>(*p - '0');
    ++digits;
    ++p;
  }
  if (*p < '0' || *p > '9') {
    double v = static_cast<double>(whole);
    *value = fraction ? v / kPowersOfTen[digits] : v;
    return p;
  }

  WideValue accumulated;
  accumulated.mantissa = static_cast<double>(whole);
  WideValue scale;
  scale.mantissa = kPowersOfTen[digits];
  while (*p >= '0' && *p <= '9') {
    accumulated.TimesTenPlus(*p - '0');
    scale.TimesTenPlus(0);
    ++p;
  }
  if (fraction) {
    *value = std::ldexp(accumulated.mantissa / scale.mantissa, accumulated.exponent - scale.exponent);
  } else {
    *value = std::ldexp(accumulated.mantissa, accumulated.exponent);
  }
  return p;
}

char* ReadCoordinate(char* p, double* value) {
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  double degrees = 0, minutes = 0, seconds = 0, fraction = 0;
  p = ReadDigits(p, false, &degrees);
  if (*p == '.') {
    p = ReadDigits(p + 1, true, &fraction);
  } else if (*p == ':' || *p == '\'') {
    p = ReadDigits(p + 1, false, &minutes);
    if (p[0] == '\'' && p[1] == '\'') {
      p = ReadDigits(p + 2, false, &seconds);
    } else if (*p == '"' || *p == ':') {
      p = ReadDigits(p + 1, false, &seconds);
    }
  }
  double v = seconds * 0.0002777777777777778 + minutes * 0.016666666666666666 + fraction + degrees;
  *value = negative ? -v : v;
  return p;
}

char* NextField(char* p, const char** field) {
  if (*p == '\0') {
    *field = "";
    return p;
  }
  if (*p == '"' || *p == '\'') {
    char quote = *p;
    *field = p + 1;
    char* close = std::strchr(p + 1, quote);
    if (!close) return CutBeforeLineEnd(p + 1);
    *close = '\0';
    return SkipSeparator(close + 1);
  }
  *field = p;
  char* comma = std::strchr(p, ',');
  if (!comma) return CutBeforeLineEnd(p);
  *comma = '\0';
  return SkipSpace(comma + 1);
}

int ParsePoiFields(char* line, PoiFields* point) {
  *point = PoiFields();
  char* p = SkipSpace(line);
  if (*p == '\0' || *p == ';') return kPoiIgnored;
  if (!StartsNumber(*p)) return kPoiSyntaxError;
  p = ReadCoordinate(p, &point->longitude);
  if (!IsPoiSpace(*p) && *p != ',') return kPoiSyntaxError;
  p = SkipSeparator(p);
  if (!StartsNumber(*p)) return kPoiSyntaxError;
  p = ReadCoordinate(p, &point->latitude);
  p = SkipSeparator(p);
  p = NextField(p, &point->name);
  p = NextField(p, &point->second);
  NextField(p, &point->third);

  // Only the name loses its trailing whitespace.
  char* name = const_cast<char*>(point->name);
  std::size_t length = std::strlen(name);
  while (length > 0 && IsPoiSpace(name[length - 1])) --length;
  if (name[length] != '\0') name[length] = '\0';

  if (!(point->longitude > -180) || !(point->longitude < 180) || !(point->latitude > -90) ||
      !(point->latitude < 90)) {
    return kPoiOutOfRange;
  }
  return kPoiPoint;
}

LMK_END_NAMESPACE
