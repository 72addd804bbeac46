#include "lib/import/gpx_importer.h"

#include <optional>
#include <string_view>

#include "lib/import/point_collector.h"
#include "lib/import/xml_reader.h"
#include "lib/import/xml_text.h"

LMK_BEGIN_NAMESPACE

namespace {

// Text of one element is kept up to this length: far beyond what an
// overlay record holds, so a longer one is still refused as too long, while
// a huge text node costs no more memory than this.
constexpr std::size_t kMostText = 4 << 20;

class GpxReader : public XmlHandler {
 public:
  explicit GpxReader(PointCollector* collector) : collector_(collector) {}

  void Start(std::string_view name, const char** attributes) override {
    ++depth_;
    if (wptDepth_ == 0) {
      if (name == "wpt") {
        wptDepth_ = depth_;
        latitude_ = Attribute(attributes, "lat");
        longitude_ = Attribute(attributes, "lon");
        for (std::string& field : fields_) field.clear();
      } else if (name == "rte") {
        collector_->LeftOut("route");
      } else if (name == "trk") {
        collector_->LeftOut("track");
      }
      return;
    }
    if (depth_ != wptDepth_ + 1 || capture_ >= 0) return;
    if (name == "link") {
      // GPX 1.1: the link is its href; the first one counts.
      std::optional<std::string> href = Attribute(attributes, "href");
      if (href && fields_[kLink].empty()) fields_[kLink] = *href;
      return;
    }
    static constexpr std::string_view kFields[] = {"name", "desc", "cmt", "link", "url"};
    for (int i = 0; i < kFieldCount; ++i) {
      if (name == kFields[i] && i != kLink) {
        capture_ = i;
        text_.clear();
      }
    }
  }

  void End(std::string_view) override {
    if (capture_ >= 0 && depth_ == wptDepth_ + 1) {
      // The first of several elements of the same name that is not empty.
      std::string& field = fields_[capture_];
      if (field.empty()) field = TrimXmlText(text_);
      capture_ = -1;
    } else if (wptDepth_ != 0 && depth_ == wptDepth_) {
      FoundPoint point;
      if (longitude_) point.longitude = *longitude_;
      if (latitude_) point.latitude = *latitude_;
      point.name = fields_[kName];
      point.second = fields_[kDesc].empty() ? fields_[kCmt] : fields_[kDesc];
      point.third = fields_[kLink].empty() ? fields_[kUrl] : fields_[kLink];
      collector_->Add(++number_, point);
      wptDepth_ = 0;
    }
    --depth_;
  }

  void Text(std::string_view text) override {
    if (capture_ >= 0 && text_.size() < kMostText) text_.append(text.substr(0, kMostText - text_.size()));
  }

 private:
  enum { kName, kDesc, kCmt, kLink, kUrl, kFieldCount };

  static std::optional<std::string> Attribute(const char** attributes, std::string_view name) {
    std::optional<std::string_view> value = XmlAttribute(attributes, name);
    if (!value) return std::nullopt;
    return std::string(TrimXmlText(*value));
  }

  PointCollector* collector_;
  int depth_ = 0;
  int wptDepth_ = 0;  // the depth of the open wpt; 0 outside one
  int capture_ = -1;  // the field whose element is open
  std::int64_t number_ = 0;
  std::optional<std::string> longitude_, latitude_;
  std::string fields_[kFieldCount];
  std::string text_;
};

}  // namespace

bool ImportGpx(const std::string& inputName, FileReader* input, const ImportOptions& options, ImportedPoints* points,
               WorkerPool&, const MessageSink& messages) {
  // Expat hands over UTF-8, whatever the file was written in.
  PointCollector collector("point", TextEncoding{true}, options.overlay, points, messages);
  GpxReader reader(&collector);
  if (!ParseXml(inputName, input, options.input, &reader, messages)) return false;
  collector.Finish();
  return true;
}

LMK_END_NAMESPACE
