#include "lib/import/kml_importer.h"

#include <optional>
#include <string_view>
#include <vector>

#include "lib/import/point_collector.h"
#include "lib/import/xml_reader.h"
#include "lib/import/xml_text.h"

LMK_BEGIN_NAMESPACE

namespace {

// As for GPX: text of one element is kept up to this length.
constexpr std::size_t kMostText = 4 << 20;

// The geometries that hold no point of an overlay, named in the note.
bool IsOtherGeometry(std::string_view name) {
  static constexpr std::string_view kOther[] = {"LineString", "Polygon", "LinearRing", "Model", "Track", "MultiTrack"};
  for (std::string_view other : kOther) {
    if (other == name) return true;
  }
  return false;
}

class KmlReader : public XmlHandler {
 public:
  explicit KmlReader(PointCollector* collector) : collector_(collector) {}

  void Start(std::string_view name, const char** attributes) override {
    static_cast<void>(attributes);
    ++depth_;
    if (placemarkDepth_ == 0) {
      if (name == "Placemark") {
        placemarkDepth_ = depth_;
        for (std::string& field : fields_) field.clear();
        coordinates_.clear();
        other_.clear();
      }
      return;
    }
    if (capture_ != kNone) return;  // markup inside a string's element is part of its text
    if (depth_ == placemarkDepth_ + 1) {
      static constexpr std::string_view kFields[] = {"name", "description", "address"};
      for (int i = 0; i < 3; ++i) {
        if (name == kFields[i]) Capture(i);
      }
    }
    if (name == "Point") {
      ++inPoint_;
      coordinates_.emplace_back();
    } else if (name == "coordinates" && inPoint_ > 0) {
      Capture(kCoordinates);
    } else if (other_.empty() && inPoint_ == 0 && IsOtherGeometry(name)) {
      other_ = name;
    }
  }

  void End(std::string_view name) override {
    if (capture_ != kNone && depth_ == captureDepth_) {
      if (capture_ == kCoordinates) {
        if (!coordinates_.back()) coordinates_.back() = std::string(TrimXmlText(text_));
      } else if (fields_[capture_].empty()) {
        // The first of several elements of the same name that is not empty.
        fields_[capture_] = capture_ == kDescription ? TextWithoutMarkup(text_) : std::string(TrimXmlText(text_));
      }
      capture_ = kNone;
    } else if (capture_ == kNone && placemarkDepth_ != 0) {
      if (name == "Point" && inPoint_ > 0) --inPoint_;
      if (depth_ == placemarkDepth_) Placemark();
    }
    --depth_;
  }

  void Text(std::string_view text) override {
    if (capture_ != kNone && text_.size() < kMostText) text_.append(text.substr(0, kMostText - text_.size()));
  }

 private:
  enum { kName, kDescription, kAddress, kCoordinates, kNone = -1 };

  void Capture(int what) {
    capture_ = what;
    captureDepth_ = depth_;
    text_.clear();
  }

  // At the end of a placemark: its points, with its strings, or the note
  // of its geometry.
  void Placemark() {
    placemarkDepth_ = 0;
    inPoint_ = 0;
    if (coordinates_.empty()) {
      collector_->LeftOut(other_.empty() ? std::string_view("placemark without geometry") : other_);
      return;
    }
    for (const std::optional<std::string>& text : coordinates_) {
      FoundPoint point;
      if (text) {
        // "lon,lat[,alt]": the first two numbers; a tuple that lacks the
        // latitude has none.
        std::string_view all = *text;
        std::size_t comma = all.find(',');
        point.longitude = all.substr(0, comma);
        if (comma != std::string_view::npos) {
          std::string_view rest = all.substr(comma + 1);
          point.latitude = rest.substr(0, rest.find(','));
        }
      }
      point.name = fields_[kName];
      point.second = fields_[kDescription];
      point.third = fields_[kAddress];
      collector_->Add(++number_, point);
    }
  }

  PointCollector* collector_;
  int depth_ = 0;
  int placemarkDepth_ = 0;  // the depth of the open Placemark; 0 outside one
  int inPoint_ = 0;         // Points open inside it
  int capture_ = kNone;     // the string whose element is open
  int captureDepth_ = 0;
  std::int64_t number_ = 0;
  std::string fields_[3];
  std::vector<std::optional<std::string>> coordinates_;  // of each Point, none without <coordinates>
  std::string other_;                                    // the first geometry without a point
  std::string text_;
};

}  // namespace

bool ImportKml(const std::string& inputName, FileReader* input, const ImportOptions& options, ImportedPoints* points,
               WorkerPool&, const MessageSink& messages) {
  // Expat hands over UTF-8, whatever the file was written in.
  PointCollector collector("point", TextEncoding{true}, options.overlay, points, messages);
  KmlReader reader(&collector);
  if (!ParseXml(inputName, input, options.input, &reader, messages)) return false;
  collector.Finish();
  return true;
}

LMK_END_NAMESPACE
