// The points of the kinds of input that name their fields (CSV, GeoJSON,
// GPX, KML) on their way into the imported points: coordinates read from
// their text as POI text's are, strings cleaned and turned into the
// overlay's encoding, a point that cannot be stored reported and skipped,
// items without a point counted; after the input, the count line and the
// notes.
#ifndef LMK_LIB_IMPORT_POINT_COLLECTOR_H_
#define LMK_LIB_IMPORT_POINT_COLLECTOR_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/import/imported_points.h"
#include "lib/import/import_options.h"
#include "lib/import/messages.h"
#include "lib/import/string_recoder.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// What one row, feature, waypoint or placemark gives. A coordinate that is
// absent is none; its text is read with POI text's rules (decimal or
// sexagesimal, blanks around it allowed). The strings are in the input's
// encoding.
struct FoundPoint {
  std::optional<std::string_view> longitude, latitude;
  std::string_view name, second, third;
};

// Reads a coordinate's text as POI text's parser does: a number in decimal
// ("4.5", "-.5") or sexagesimal ("4:30:36", "4'30''36") notation, blanks
// around it allowed, nothing else. False when the text is no such number.
bool ReadCoordinateText(std::string_view text, double* degrees);

class PointCollector {
 public:
  // `unit` is "row" or "point", as the input counts its items; `input` the
  // encoding of the strings handed over, `overlay` that of the overlay.
  PointCollector(std::string_view unit, TextEncoding input, TextEncoding overlay, ImportedPoints* points,
                 const MessageSink& messages);

  // Adds the item numbered `number` (rows count the header as 1, points
  // start at 1), or sends "Skipping %s %d: %s" with the reason: "no
  // longitude", "no latitude", "invalid coordinates" or "point too long for
  // an overlay record".
  void Add(std::int64_t number, const FoundPoint& point);

  // An item of kind `kind` ("LineString", "route", ...) that holds no point.
  void LeftOut(std::string_view kind);

  // After the whole input: "%d locations successfully read", then "Note:
  // %d items without a point left out (...)" and the notes of the
  // conversion.
  void Finish();

  std::int64_t added() const { return added_; }

 private:
  void Flush();

  std::string unit_;
  StringRecoder recoder_;
  ImportedPoints* points_;
  MessageSink messages_;
  PointBatch batch_;
  RecodingReport report_;
  std::vector<std::pair<std::string, std::int64_t>> leftOut_;  // in order of first appearance
  std::int64_t added_ = 0;
  std::string clean_[3], room_[3];
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_POINT_COLLECTOR_H_
