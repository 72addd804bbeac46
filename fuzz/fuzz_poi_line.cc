// The POI line parser on arbitrary bytes: only its four results, a point
// always in range with its strings cut from the line itself, the public
// parse giving the same outcome and strings as the in-place one, and the
// canonical line of every point reads back as the same point.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lib/import/text_importer.h"
#include "lib/build/degree_units.h"
#include "lib/text/poi_fields.h"
#include "lmk/poi_line.h"
#include "fuzz/fuzz_support.h"

namespace lmk::fuzz {
namespace {

// A string output lies in the buffer, zero byte included, or is the empty
// string the parser starts from.
void CheckInBuffer(const char* s, const std::vector<char>& line, const char* what) {
  const char* begin = line.data();
  const char* end = begin + line.size();
  if (s >= begin && s < end) {
    FUZZ_CHECK(std::memchr(s, 0, static_cast<std::size_t>(end - s)) != nullptr, what);
  } else {
    FUZZ_CHECK(*s == '\0', std::string(what) + " points outside the line");
  }
}

// The public parse of the same bytes: the same outcome, and for a point or
// one out of range the same coordinates and strings.
void CheckPublicParse(const std::uint8_t* data, std::size_t size, int result, const PoiFields& point) {
  PoiLine line = ParsePoiLine(std::string_view(reinterpret_cast<const char*>(data), size));
  PoiLineOutcome expected = result == kPoiPoint        ? PoiLineOutcome::kPoint
                            : result == kPoiOutOfRange ? PoiLineOutcome::kOutOfRange
                            : result == kPoiIgnored    ? PoiLineOutcome::kIgnored
                                                       : PoiLineOutcome::kSyntaxError;
  FUZZ_CHECK(line.outcome() == expected, "public outcome differs from " + std::to_string(result));
  if (result != kPoiPoint && result != kPoiOutOfRange) return;
  // Bit for bit: both run the same arithmetic.
  const double longitude = line.longitude(), latitude = line.latitude();
  FUZZ_CHECK(std::memcmp(&point.longitude, &longitude, sizeof(double)) == 0, "public longitude");
  FUZZ_CHECK(std::memcmp(&point.latitude, &latitude, sizeof(double)) == 0, "public latitude");
  FUZZ_CHECK(line.name() == point.name, "public name");
  FUZZ_CHECK(line.second() == point.second, "public second string");
  FUZZ_CHECK(line.third() == point.third, "public third string");
}

void Check(const std::uint8_t* data, std::size_t size) {
  std::vector<char> line(data, data + size);
  line.push_back('\0');
  PoiFields point;
  int result = ParsePoiFields(line.data(), &point);
  FUZZ_CHECK(result == kPoiPoint || result == kPoiSyntaxError || result == kPoiIgnored ||
                 result == kPoiOutOfRange,
             std::to_string(result));
  CheckPublicParse(data, size, result, point);
  if (result != kPoiPoint) return;
  // NaN fails these too.
  FUZZ_CHECK(point.longitude > -180 && point.longitude < 180, std::to_string(point.longitude));
  FUZZ_CHECK(point.latitude > -90 && point.latitude < 90, std::to_string(point.latitude));
  CheckInBuffer(point.name, line, "name");
  CheckInBuffer(point.second, line, "second");
  CheckInBuffer(point.third, line, "third");
  std::size_t nameLength = std::strlen(point.name);
  FUZZ_CHECK(nameLength == 0 || !IsPoiSpace(point.name[nameLength - 1]), "name keeps trailing whitespace");

  // The canonical line (as the dumper writes it) of the stored point. Strings
  // with both quote kinds cannot be written in it, and a coordinate that
  // rounds onto the world's edge (179.999996 would give 180.00000) is not
  // stored at all.
  test::TestPoint stored{0, 0, point.name, point.second, point.third};
  if (!UnitsInside(point.longitude, kLongitudeUnitsLimit, &stored.x) ||
      !UnitsInside(point.latitude, kLatitudeUnitsLimit, &stored.y)) {
    return;
  }
  for (const std::string* s : {&stored.name, &stored.second, &stored.third}) {
    if (s->find('"') != std::string::npos && s->find('\'') != std::string::npos) return;
  }
  std::string canonical = test::PoiTextLine(stored);
  std::vector<char> again(canonical.begin(), canonical.end());
  again.push_back('\0');
  PoiFields back;
  FUZZ_CHECK(ParsePoiFields(again.data(), &back) == kPoiPoint, canonical);
  test::TestPoint reread{0, 0, back.name, back.second, back.third};
  FUZZ_CHECK(UnitsInside(back.longitude, kLongitudeUnitsLimit, &reread.x) &&
                 UnitsInside(back.latitude, kLatitudeUnitsLimit, &reread.y),
             canonical + " rounds onto the edge");
  FUZZ_CHECK(reread == stored, canonical + " reads back as " + test::Describe(reread) + " for " +
                                   test::Describe(stored));
}

}  // namespace
}  // namespace lmk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lmk::fuzz::Check(data, size);
  return 0;
}
