// The canonical POI text line, as LmkText writes it and LmkBuild reads it:
// "%10.5f , %10.5f , \"name\"" with " , \"string\"" once more for each
// further string, then "\r\n". A string that holds a double quote and no
// single quote is written between single quotes instead, so that it reads
// back unchanged. Every line feed inside a string is written as "\r\n" as
// well, so the text is the same on every platform.
//
//   std::string line;
//   lmk::AppendPointLine(&line, record);   // an LMK point record
//   std::fwrite(line.data(), 1, line.size(), out);
#ifndef LMK_POINT_LINE_H_
#define LMK_POINT_LINE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "lmk/lmk_reader.h"

namespace lmk {

// The unit of stored coordinates: LMK records and LMQ type 11 use 1e-5
// degree, LMQ type 1 uses 1e-4 degree.
enum class CoordinateUnit { kUnit1e5, kUnit1e4 };

// How many strings the line of an extended point record shows: 3 when the
// third string is worth a field, else 2 when the second is, else 1 (the
// name). A string is worth a field unless it is empty or a single blank.
int PointLineStringCount(std::string_view second, std::string_view third);

// Appends the line of a point with `count` strings (1 to 3).
void AppendPointLine(std::string* out, std::int32_t x, std::int32_t y, CoordinateUnit unit,
                     const std::string_view* strings, int count);

// Appends the line LmkText writes for an LMK point record (type 2 or 3).
void AppendPointLine(std::string* out, const LmkRecord& point);

// The same lines written at `out`, which has room for PointLineRoom bytes
// (for a point record: kPointLineRoomMax); each returns the end of the line.
std::size_t PointLineRoom(const std::string_view* strings, int count);
char* PutPointLine(char* out, std::int32_t x, std::int32_t y, CoordinateUnit unit,
                   const std::string_view* strings, int count);
char* PutPointLine(char* out, const LmkRecord& point);

// Room for the line of any record that the lenient reader returns: strings
// of at most 4,096 bytes in all, each line feed taking two.
constexpr std::size_t kPointLineRoomMax = 2 * 13 + 5 + 3 * 5 + 2 * 4096;

// Appends `text` as POI text is written: every line feed as "\r\n".
void AppendPoiText(std::string* out, std::string_view text);

}  // namespace lmk

#endif  // LMK_POINT_LINE_H_
