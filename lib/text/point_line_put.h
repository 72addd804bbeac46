// The canonical POI text lines of lmk/point_line.h written straight into a
// buffer of known room: LmkText forms each point's line at the end of its
// output block, without a string in between.
#ifndef LMK_LIB_TEXT_POINT_LINE_PUT_H_
#define LMK_LIB_TEXT_POINT_LINE_PUT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lmk/lmk_reader.h"
#include "lmk/point_line.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// How many strings the line of an extended point record shows: 3 when the
// third string is worth a field, else 2 when the second is, else 1 (the
// name). A string is worth a field unless it is empty or a single blank.
int PointLineStringCount(std::string_view second, std::string_view third);

// The room the line of a point with `count` strings (1 to 3) takes at most.
std::size_t PointLineRoom(const std::string_view* strings, int count);

// Writes the line at `out`, which has room for PointLineRoom bytes (for a
// point record: kPointLineRoomMax), and returns the end of the line.
char* PutPointLine(char* out, std::int32_t x, std::int32_t y, CoordinateUnit unit,
                   const std::string_view* strings, int count);
char* PutPointLine(char* out, const LmkRecord& point);

// The line of a point record, in 1e-5 degrees, straight from its body: the
// name begins at `name` and ends before its first zero byte, or after `room`
// bytes when it has none. Written as PutPointLine writes it, with room for
// PointLineRoom of a name of `room` bytes (kPointLineRoomMax for any record
// the lenient reader takes).
char* PutNameLine(char* out, std::int32_t x, std::int32_t y, const char* name, std::size_t room);

// Room for the line of any record that the lenient reader returns: strings
// of at most 4,096 bytes in all, each line feed taking two.
constexpr std::size_t kPointLineRoomMax = 2 * 13 + 5 + 3 * 5 + 2 * 4096;

LMK_END_NAMESPACE

#endif  // LMK_LIB_TEXT_POINT_LINE_PUT_H_
