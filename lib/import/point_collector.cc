#include "lib/import/point_collector.h"

#include <cstring>

#include "lib/build/category_entry.h"
#include "lib/build/degree_units.h"
#include "lib/text/poi_fields.h"

LMK_BEGIN_NAMESPACE

namespace {

// A batch goes into the imported points at this many points or string
// bytes, well inside what one room of the record table holds.
constexpr std::size_t kBatchPoints = 8192;
constexpr std::size_t kBatchStringBytes = 1 << 20;
static_assert(kBatchStringBytes + kMaxEntrySize <= RecordTable::kMostRoomStrings);

bool IsBlank(char c) { return IsPoiSpace(c); }

// CR, LF and tab become a space: none of them may stand in an overlay
// string that is to be written out as one line of POI text again.
std::string_view Cleaned(std::string_view text, std::string* room) {
  if (text.find_first_of("\r\n\t") == std::string_view::npos) return text;
  room->assign(text);
  for (char& c : *room) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return *room;
}

}  // namespace

bool ReadCoordinateText(std::string_view text, double* degrees) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  // The longest text that can name a coordinate exactly is far shorter;
  // hundreds of digits still read as POI text reads them.
  if (text.empty() || text.size() > 4096) return false;
  char c = text.front();
  if (!(c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
  char buffer[4097];
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  const char* end = ReadCoordinate(buffer, degrees);
  return end == buffer + text.size();
}

PointCollector::PointCollector(std::string_view unit, TextEncoding input, TextEncoding overlay,
                               ImportedPoints* points, const MessageSink& messages)
    : unit_(unit), recoder_(input, overlay), points_(points), messages_(messages) {}

void PointCollector::Add(std::int64_t number, const FoundPoint& point) {
  auto skip = [&](const char* reason) {
    SendLine(messages_, "Skipping %s %lld: %s\n", unit_.c_str(), static_cast<long long>(number), reason);
  };
  auto present = [](const std::optional<std::string_view>& v) {
    if (!v) return false;
    for (char c : *v) {
      if (!IsBlank(c)) return true;
    }
    return false;
  };
  if (!present(point.longitude)) return skip("no longitude");
  if (!present(point.latitude)) return skip("no latitude");
  double lon = 0, lat = 0;
  std::int32_t x = 0, y = 0;
  if (!ReadCoordinateText(*point.longitude, &lon) || !ReadCoordinateText(*point.latitude, &lat) ||
      !(lon > -180 && lon < 180 && lat > -90 && lat < 90) || !UnitsInside(lon, kLongitudeUnitsLimit, &x) ||
      !UnitsInside(lat, kLatitudeUnitsLimit, &y)) {
    return skip("invalid coordinates");
  }
  const std::string_view given[3] = {point.name, point.second, point.third};
  std::string_view stored[3];
  for (int i = 0; i < 3; ++i) {
    stored[i] = recoder_.Recode(Cleaned(given[i], &clean_[i]), number, &room_[i], &report_);
  }
  // Only the name loses its trailing blanks, as in POI text.
  while (!stored[0].empty() && IsBlank(stored[0].back())) stored[0].remove_suffix(1);
  if (!EntryFits(stored[0], stored[1], stored[2])) return skip("point too long for an overlay record");
  batch_.Add(x, y, stored[0], stored[1], stored[2]);
  ++added_;
  if (batch_.count() >= kBatchPoints || batch_.stringBytes() >= kBatchStringBytes) Flush();
}

void PointCollector::LeftOut(std::string_view kind) {
  for (auto& [name, count] : leftOut_) {
    if (name == kind) {
      ++count;
      return;
    }
  }
  leftOut_.emplace_back(std::string(kind), 1);
}

void PointCollector::Flush() {
  if (batch_.count() > 0) batch_.MoveTo(points_);
}

void PointCollector::Finish() {
  Flush();
  SendLine(messages_, "%lld locations successfully read\n", static_cast<long long>(added_));
  if (!leftOut_.empty()) {
    std::int64_t total = 0;
    std::string kinds;
    for (const auto& [name, count] : leftOut_) {
      total += count;
      if (!kinds.empty()) kinds += ", ";
      kinds += std::to_string(count) + " " + name;
    }
    SendLine(messages_, "Note: %lld items without a point left out (%s)\n", static_cast<long long>(total),
             kinds.c_str());
  }
  report_.Send(messages_, unit_, recoder_.to().Name());
}

LMK_END_NAMESPACE
