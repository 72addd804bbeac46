// The canonical POI text line, as LmkText writes it and LmkBuild reads it:
// "%10.5f , %10.5f , \"name\"" with " , \"string\"" once more for each
// further string, then "\r\n". A string that holds a double quote and no
// single quote is written between single quotes instead, so that it reads
// back unchanged. Every line feed inside a string is written as "\r\n" as
// well, so the text is the same on every platform.
//
//   std::string line;
//   lmk::AppendPointLine(&line, record);   // an LMK point record
//   lmk::AppendPointLine(&line, 489000, 5237000, lmk::CoordinateUnit::kUnit1e5, "Dam", "Amsterdam");
//   std::fwrite(line.data(), 1, line.size(), out);
//
// These take the line's strings as arguments of their own (one, two or
// three), so there is no count to get wrong, and they cannot fail but for
// memory: growing `out` may throw std::bad_alloc, as any append to a
// std::string does, and `out` then holds what it held before.
#ifndef LMK_POINT_LINE_H_
#define LMK_POINT_LINE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "lmk/lmk_reader.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// The unit of stored coordinates: LMK records and LMQ type 11 use 1e-5
// degree, LMQ type 1 uses 1e-4 degree.
enum class CoordinateUnit { kUnit1e5, kUnit1e4 };

// Appends the line LmkText writes for an LMK point record: a type 2 record
// shows its name alone; a type 3 record its name, then its second string
// and its third as far as they are worth a field (a string is unless it is
// empty or a single blank; a worthy third brings the second along whatever
// it is). A record of any other type shows its name alone.
LMK_API void AppendPointLine(std::string* out, const LmkRecord& point);

// Appends the line of a point with exactly the strings given: the name
// alone, the name and a second string, or all three (an empty string still
// takes its field).
LMK_API void AppendPointLine(std::string* out, std::int32_t x, std::int32_t y, CoordinateUnit unit,
                     std::string_view name);
LMK_API void AppendPointLine(std::string* out, std::int32_t x, std::int32_t y, CoordinateUnit unit,
                     std::string_view name, std::string_view second);
LMK_API void AppendPointLine(std::string* out, std::int32_t x, std::int32_t y, CoordinateUnit unit,
                     std::string_view name, std::string_view second, std::string_view third);

// Appends `text` as POI text is written: every line feed as "\r\n".
LMK_API void AppendPoiText(std::string* out, std::string_view text);

LMK_END_NAMESPACE

#endif  // LMK_POINT_LINE_H_
