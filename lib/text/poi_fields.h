// The POI text line as LmkBuild's importer reads it: longitude, latitude and
// up to three string fields, parsed in place. The strings are cut out of the
// line buffer by writing zero bytes into it, so a line is parsed without a
// copy. Other programs use the copying parse of lmk/poi_line.h, which runs
// this same code.
//
//   char line[] = "4.5, 52.25, \"Dom\", \"Domplein 21\"";
//   lmk::PoiFields point;
//   if (lmk::ParsePoiFields(line, &point) == lmk::kPoiPoint)
//     use(point.longitude, point.latitude, point.name, point.second, point.third);
#ifndef LMK_LIB_TEXT_POI_FIELDS_H_
#define LMK_LIB_TEXT_POI_FIELDS_H_

#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

enum PoiLineResult {
  kPoiPoint = 0,        // a valid point; every output is set
  kPoiSyntaxError = -1,
  kPoiIgnored = -2,     // empty, whitespace only, or a comment
  kPoiOutOfRange = -4,  // well formed, but a coordinate is out of range
};

struct PoiFields {
  double longitude = 0;
  double latitude = 0;
  const char* name = "";
  const char* second = "";
  const char* third = "";
};

// Every byte from 1 to 32 is whitespace; bytes of 128 and above never are.
inline bool IsPoiSpace(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

// Reads a run of decimal digits from `p` as an integer, or as a fraction
// (value divided by ten to the number of digits) when `fraction` is set.
// Returns the position of the first byte that is not a digit.
char* ReadDigits(char* p, bool fraction, double* value);

// Reads one coordinate in decimal ("4.5") or sexagesimal ("4:30", "4'30''36",
// "4:30:36", "4'30\"36") notation. Returns the position after it.
char* ReadCoordinate(char* p, double* value);

// Cuts one string field at `p` (quoted with either quote byte, or up to the
// next comma) and returns the start of the next field. A field without its
// closing quote or comma runs to the end of the text, less the carriage
// returns and line feeds there.
char* NextField(char* p, const char** field);

// Parses one zero-terminated line in place; returns a PoiLineResult. After
// kPoiOutOfRange the outputs hold what the line gives; after the other
// results other than kPoiPoint they must not be used. The strings point into
// `line` or at an empty literal.
int ParsePoiFields(char* line, PoiFields* point);

LMK_END_NAMESPACE

#endif  // LMK_LIB_TEXT_POI_FIELDS_H_
