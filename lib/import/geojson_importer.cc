#include "lib/import/geojson_importer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/import/column_aliases.h"
#include "lib/import/point_collector.h"
#include "lmk/encoding.h"

LMK_BEGIN_NAMESPACE

namespace {

using Json = nlohmann::json;

// A coordinate text that no coordinate reader takes: the point is skipped
// with "invalid coordinates".
constexpr std::string_view kNoNumber = "?";

// Beyond this many digits left of the decimal point a number is far outside
// any coordinate; this many zeros right of it, and it rounds to 0 units.
constexpr std::int64_t kFarDigits = 400;

// The JSON parser accepts nothing but well-formed UTF-8 in its strings,
// while a string's bytes may be of a code page, or UTF-8 with stray bytes
// (which are read as CP1252). So each such byte b goes to the parser as the
// private-use character U+10FF00 + b (U+10FF80..U+10FFFF) and comes back as
// that byte when a string is taken; the bytes of those characters in the
// input itself go as such characters too, byte by byte, and so come back
// unchanged.
constexpr unsigned char kMappedLead = 0xF4, kMappedSecond = 0x8F;

bool IsContinuation(int c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence that starts `bytes`, or 0.
std::size_t SequenceLength(std::string_view bytes) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char c = at(0);
  std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || bytes.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (!IsContinuation(at(i))) return 0;
  }
  unsigned char second = at(1);
  if (c == 0xE0 && second < 0xA0) return 0;  // overlong
  if (c == 0xED && second > 0x9F) return 0;  // surrogate
  if (c == 0xF0 && second < 0x90) return 0;  // overlong
  if (c == 0xF4 && second > 0x8F) return 0;  // above U+10FFFF
  return n;
}

// The place of a number's first digit that is not zero: 1 for the ones,
// 0 for the tenths, -1 for the hundredths, exponent included; none when all
// its digits are zero or the text is no number.
std::optional<std::int64_t> FirstDigitPlace(std::string_view number) {
  std::size_t e = number.find_first_of("eE");
  std::string_view mantissa = number.substr(0, e);
  std::int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view text = number.substr(e + 1);
    bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
    }
    if (negative) exponent = -exponent;
  }
  if (!mantissa.empty() && mantissa.front() == '-') mantissa.remove_prefix(1);
  std::int64_t wholeDigits = 0, index = 0;
  std::optional<std::int64_t> first;
  bool seenPoint = false;
  for (char c : mantissa) {
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    if (!seenPoint) ++wholeDigits;
    if (!first && c != '0') first = index;
    ++index;
  }
  if (!first) return std::nullopt;
  return wholeDigits - *first + exponent;
}

bool IsNumberByte(int c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// The bytes of the file as the parser reads them, a piece at a time: the
// byte-order mark left out, bytes mapped as above, and numbers too large
// for a double made strings (the parser would fail on them, while they are
// only invalid coordinates, or a property's text).
class JsonFeed {
 public:
  JsonFeed(FileReader* input, bool utf8) : input_(input), utf8_(utf8) {
    Refill();
    if (std::string_view(out_.data() + next_, end_ - next_).starts_with("\xEF\xBB\xBF")) next_ += 3;
    Advance();
  }

  bool atEnd() const { return current_ < 0; }
  char current() const { return static_cast<char>(current_); }

  void Advance() {
    if (next_ == end_ && !Refill()) {
      current_ = -1;
      return;
    }
    current_ = static_cast<unsigned char>(out_[next_++]);
  }

  // The line the parser stopped on: that of the last byte it read, or at
  // the end of the input the line after the last line feed.
  int line() const {
    std::size_t upto = current_ < 0 ? end_ : next_ - 1;
    std::int64_t feeds = feedsBefore_ + std::count(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(upto), '\n');
    return feeds + 1 > INT_MAX ? INT_MAX : static_cast<int>(feeds + 1);
  }

 private:
  static constexpr std::size_t kPiece = 64 << 10;
  static constexpr std::int64_t kTooLargePlace = 300;

  // The next piece of the file, turned; false at its end.
  bool Refill() {
    feedsBefore_ += std::count(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(end_), '\n');
    next_ = end_ = 0;
    while (end_ == 0) {
      if (ended_ && carry_.empty()) return false;
      std::size_t kept = carry_.size();
      carry_.resize(kept + kPiece);
      std::size_t got = ended_ ? 0 : input_->Read(carry_.data() + kept, kPiece);
      if (got < kPiece) ended_ = true;
      carry_.resize(kept + got);
      raw_.swap(carry_);
      carry_.clear();
      // Every byte becomes at most four, a number two more.
      out_.resize(raw_.size() * 4 + 2);
      Turn();
    }
    return true;
  }

  void Put(char c) { out_[end_++] = c; }
  void Put(const char* p, std::size_t n) {
    std::memcpy(out_.data() + end_, p, n);
    end_ += n;
  }

  // Turns `raw_` into `out_`; what only the next piece can finish (a
  // number, a UTF-8 sequence) goes into `carry_`.
  void Turn() {
    const char* p = raw_.data();
    const char* end = p + raw_.size();
    while (p < end) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (c < 0x80) {
        if (inString_) {
          if (escaped_) {
            escaped_ = false;
          } else if (c == '\\') {
            escaped_ = true;
          } else if (c == '"') {
            inString_ = false;
          }
        } else if (c == '"') {
          inString_ = true;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
          const char* q = p + 1;
          bool exponent = false;
          while (q < end && IsNumberByte(static_cast<unsigned char>(*q))) {
            exponent = exponent || *q == 'e' || *q == 'E';
            ++q;
          }
          if (q == end && !ended_) break;
          std::string_view number(p, static_cast<std::size_t>(q - p));
          std::optional<std::int64_t> place;
          if (exponent || number.size() > 64) place = FirstDigitPlace(number);
          bool quoted = place && *place > kTooLargePlace;
          if (quoted) Put('"');
          Put(number.data(), number.size());
          if (quoted) Put('"');
          p = q;
          continue;
        }
        Put(static_cast<char>(c));
        ++p;
        continue;
      }
      escaped_ = false;
      if (utf8_) {
        std::size_t left = static_cast<std::size_t>(end - p);
        std::size_t wanted = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (left < wanted && !ended_) break;
        std::size_t n = SequenceLength(std::string_view(p, left < 4 ? left : 4));
        // A well-formed sequence passes as it is, unless it is one of the
        // mapped characters.
        bool mapped = n == 4 && static_cast<unsigned char>(p[1]) == kMappedSecond &&
                      static_cast<unsigned char>(p[0]) == kMappedLead && static_cast<unsigned char>(p[2]) >= 0xBE;
        if (n > 0 && !mapped) {
          Put(p, n);
          p += n;
          continue;
        }
      }
      // U+10FF00 + c: F4 8F, then BE or BF, then 80..BF.
      const char mappedBytes[4] = {static_cast<char>(kMappedLead), static_cast<char>(kMappedSecond),
                                   static_cast<char>(c < 0xC0 ? 0xBE : 0xBF), static_cast<char>(0x80 | (c & 0x3F))};
      Put(mappedBytes, 4);
      ++p;
    }
    carry_.assign(p, static_cast<std::size_t>(end - p));
  }

  FileReader* input_;
  bool utf8_;
  std::string raw_, carry_;
  std::vector<char> out_;
  std::size_t next_ = 0, end_ = 0;
  int current_ = -1;
  bool ended_ = false;
  bool inString_ = false, escaped_ = false;
  std::int64_t feedsBefore_ = 0;  // line feeds in the pieces before this one
};

// The parser's view of the feed: an input iterator, equal to the default
// one at the end.
class FeedIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  FeedIterator() = default;
  explicit FeedIterator(JsonFeed* feed) : feed_(feed) {}
  char operator*() const { return feed_->current(); }
  FeedIterator& operator++() {
    feed_->Advance();
    return *this;
  }
  FeedIterator operator++(int) {
    FeedIterator before = *this;
    feed_->Advance();
    return before;
  }
  bool operator==(const FeedIterator& other) const { return ended() == other.ended(); }
  bool operator!=(const FeedIterator& other) const { return !(*this == other); }

 private:
  bool ended() const { return feed_ == nullptr || feed_->atEnd(); }
  JsonFeed* feed_ = nullptr;
};

// A string as the parser decoded it, turned back into the input's bytes:
// mapped characters become their bytes; in a code page, any other character
// (from a \u escape) becomes the page's byte for it.
void TakeBack(std::string* text, const TextEncoding& input) {
  std::size_t i = 0, n = text->size();
  while (i < n && static_cast<unsigned char>((*text)[i]) < 0x80) ++i;
  if (i == n) return;
  std::string out(*text, 0, i);
  while (i < n) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>((*text)[k]); };
    unsigned char c = at(i);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;  // the parser gives well-formed UTF-8
    if (len > n - i) len = n - i;
    if (len == 4 && c == kMappedLead && at(i + 1) == kMappedSecond && at(i + 2) >= 0xBE) {
      out += static_cast<char>(((at(i + 2) & 0x01) << 6 | (at(i + 3) & 0x3F)) | 0x80);
    } else if (input.utf8) {
      out.append(*text, i, len);
    } else {
      out += EncodeCodePage(std::string_view(*text).substr(i, len), input.page).bytes;
    }
    i += len;
  }
  *text = std::move(out);
}

struct Position {
  std::string longitude, latitude;
  int numbers = 0;

  void Add(std::string text) {
    if (numbers == 0) longitude = std::move(text);
    if (numbers == 1) latitude = std::move(text);
    if (numbers < 2) ++numbers;
  }
};

// What a geometry gives: its points and the kinds of its members that
// hold none, in file order.
struct GeometryResult {
  std::vector<Position> positions;
  std::vector<const char*> leftOut;

  void Append(GeometryResult&& other) {
    for (Position& p : other.positions) positions.push_back(std::move(p));
    for (const char* kind : other.leftOut) leftOut.push_back(kind);
  }
};

enum class Role { kTop, kFeature, kGeometry };

// An object that may be a GeoJSON object: the document itself, a feature
// of the collection, or a geometry. Its members may come in any order, so
// what it gives is settled at its end.
struct GeoObject {
  explicit GeoObject(Role r) : role(r) {}

  Role role;
  std::optional<std::string> type;
  // As a feature: the strings, by the rank of the property each came from.
  std::string strings[3];
  std::size_t ranks[3] = {SIZE_MAX, SIZE_MAX, SIZE_MAX};
  std::optional<GeometryResult> geometry;
  // As a geometry: the numbers of "coordinates" right in it and the
  // positions one level down; the results of "geometries".
  Position direct;
  std::vector<Position> children;
  GeometryResult members;
  bool hasMembers = false;
};

bool IsPointType(std::string_view type) {
  return type == "Point" || type == "MultiPoint" || type == "GeometryCollection";
}

const char* OtherGeometryKind(std::string_view type) {
  static const char* const kKinds[] = {"LineString", "MultiLineString", "Polygon", "MultiPolygon"};
  for (const char* kind : kKinds) {
    if (type == kind) return kind;
  }
  return nullptr;
}

GeometryResult Settle(GeoObject&& g) {
  GeometryResult result;
  std::string_view type = g.type ? std::string_view(*g.type) : std::string_view();
  if (type == "Point") {
    result.positions.push_back(std::move(g.direct));
  } else if (type == "MultiPoint") {
    result.positions = std::move(g.children);
    if (result.positions.empty()) result.leftOut.push_back("empty MultiPoint");
  } else if (type == "GeometryCollection") {
    result = std::move(g.members);
    if (result.positions.empty() && result.leftOut.empty()) result.leftOut.push_back("empty GeometryCollection");
  } else if (const char* kind = OtherGeometryKind(type)) {
    result.leftOut.push_back(kind);
  } else {
    result.leftOut.push_back("unknown geometry");
  }
  return result;
}

bool IsGeometryType(std::string_view type) { return IsPointType(type) || OtherGeometryKind(type) != nullptr; }

class GeoJsonReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  GeoJsonReader(const ImportOptions& options, TextEncoding input, PointCollector* collector, const JsonFeed* feed)
      : input_(input), collector_(collector), feed_(feed) {
    names_[0] = ColumnsToTry(options.columns, PointField::kName);
    names_[1] = ColumnsToTry(options.columns, PointField::kSecond);
    names_[2] = ColumnsToTry(options.columns, PointField::kThird);
  }

  // Set when the document is JSON but no GeoJSON object; the line where
  // its top value starts.
  bool notGeoJson() const { return notGeoJson_; }
  int topLine() const { return topLine_; }

  bool null() { return Scalar(Kind::kNull, {}); }
  bool boolean(bool value) { return Scalar(Kind::kText, value ? "true" : "false"); }
  bool number_integer(number_integer_t value) { return Scalar(Kind::kNumber, std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) { return Scalar(Kind::kNumber, std::to_string(value)); }
  bool number_float(number_float_t, const string_t& text) { return Scalar(Kind::kNumber, text); }
  bool string(string_t& value) {
    if (skip_ > 0) return true;
    TakeBack(&value, input_);
    return Scalar(Kind::kString, std::move(value));
  }
  bool binary(binary_t&) { return Scalar(Kind::kNull, {}); }
  bool key(string_t& key) {
    if (skip_ > 0) return true;
    TakeBack(&key, input_);
    key_ = std::move(key);
    return true;
  }
  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    std::string_view what = error.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: REASON; last read: '...'"
    std::size_t colon = what.find(": ", what.find("column"));
    std::string_view reason = colon == std::string_view::npos ? what : what.substr(colon + 2);
    reason = reason.substr(0, reason.find("; last read"));
    reason_ = std::string(reason);
    return false;
  }
  const std::string& reason() const { return reason_; }

 private:
  enum class Kind { kNull, kText, kNumber, kString };
  enum class Frame { kObject, kFeatures, kGeometries, kProperties, kCoordinates };

  bool Scalar(Kind kind, std::string text) {
    if (skip_ > 0) return true;
    if (frames_.empty()) {
      topLine_ = feed_->line();
      return NotGeoJson();
    }
    switch (frames_.back()) {
      case Frame::kObject:
        if (key_ == "type" && kind == Kind::kString) objects_.back().type = std::move(text);
        break;
      case Frame::kProperties:
        if (kind != Kind::kNull) Offer(text);
        break;
      case Frame::kCoordinates: {
        GeoObject& g = objects_.back();
        std::string coordinate = kind == Kind::kNumber ? PlainDecimalText(text) : std::string(kNoNumber);
        if (coordinatesDepth_ == 1) g.direct.Add(std::move(coordinate));
        if (coordinatesDepth_ == 2) g.children.back().Add(std::move(coordinate));
        break;
      }
      case Frame::kFeatures:
      case Frame::kGeometries: break;
    }
    return true;
  }

  bool Open(bool object) {
    if (skip_ > 0) {
      ++skip_;
      return true;
    }
    if (frames_.empty()) {
      topLine_ = feed_->line();
      if (!object) return NotGeoJson();
      return Push(Frame::kObject, Role::kTop);
    }
    switch (frames_.back()) {
      case Frame::kObject: {
        GeoObject& g = objects_.back();
        std::string_view type = g.type ? std::string_view(*g.type) : std::string_view();
        bool asFeature = g.role != Role::kGeometry && (!g.type || type == "Feature");
        bool asGeometry = g.role != Role::kFeature && (!g.type || IsGeometryType(type));
        if (!object && key_ == "features" && g.role == Role::kTop && (!g.type || type == "FeatureCollection")) {
          frames_.push_back(Frame::kFeatures);
          return true;
        }
        if (object && key_ == "geometry" && asFeature) return Push(Frame::kObject, Role::kGeometry);
        if (object && key_ == "properties" && asFeature) {
          frames_.push_back(Frame::kProperties);
          return true;
        }
        // Only a Point's or a MultiPoint's positions are kept, or any
        // geometry's while its type is not known yet.
        if (!object && key_ == "coordinates" && asGeometry &&
            (!g.type || type == "Point" || type == "MultiPoint")) {
          g.direct = Position();
          g.children.clear();
          frames_.push_back(Frame::kCoordinates);
          coordinatesDepth_ = 1;
          return true;
        }
        if (!object && key_ == "geometries" && asGeometry && (!g.type || type == "GeometryCollection")) {
          frames_.push_back(Frame::kGeometries);
          return true;
        }
        break;
      }
      case Frame::kFeatures:
        if (object) return Push(Frame::kObject, Role::kFeature);
        break;
      case Frame::kGeometries:
        if (object) return Push(Frame::kObject, Role::kGeometry);
        break;
      case Frame::kCoordinates:
        if (object) break;
        ++coordinatesDepth_;
        if (coordinatesDepth_ == 2) objects_.back().children.emplace_back();
        if (coordinatesDepth_ == 3) {
          // A position holds numbers, not arrays: this is no Point or
          // MultiPoint, and the rest of the coordinates is not kept.
          --coordinatesDepth_;
          skip_ = 1;
        }
        return true;
      case Frame::kProperties: break;
    }
    skip_ = 1;  // a member that does not count, with all it holds
    return true;
  }

  bool Push(Frame frame, Role role) {
    frames_.push_back(frame);
    objects_.push_back(GeoObject(role));
    return true;
  }

  bool Close() {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    Frame frame = frames_.back();
    if (frame == Frame::kCoordinates && --coordinatesDepth_ > 0) return true;
    frames_.pop_back();
    if (frame != Frame::kObject) return true;
    GeoObject g = std::move(objects_.back());
    objects_.pop_back();
    switch (g.role) {
      case Role::kFeature: Emit(g); break;
      case Role::kGeometry: {
        GeometryResult result = Settle(std::move(g));
        GeoObject& parent = objects_.back();
        if (frames_.back() == Frame::kGeometries) {
          parent.members.Append(std::move(result));
        } else {
          parent.geometry = std::move(result);
        }
        break;
      }
      case Role::kTop: {
        std::string_view type = g.type ? std::string_view(*g.type) : std::string_view();
        if (type == "FeatureCollection") break;
        if (type == "Feature") {
          Emit(g);
        } else if (IsGeometryType(type)) {
          GeoObject feature(Role::kFeature);
          feature.geometry = Settle(std::move(g));
          Emit(feature);
        } else {
          return NotGeoJson();
        }
        break;
      }
    }
    return true;
  }

  // The first property of each field's list that is present and not empty.
  // A string ends at a zero byte (a \u0000), as POI text's strings do: an
  // overlay's strings are ended by one.
  void Offer(std::string_view value) {
    value = value.substr(0, value.find('\0'));
    if (value.empty()) return;
    GeoObject& g = objects_.back();
    for (int f = 0; f < 3; ++f) {
      for (std::size_t rank = 0; rank < names_[f].size() && rank < g.ranks[f]; ++rank) {
        if (NamesColumn(key_, names_[f][rank])) {
          g.ranks[f] = rank;
          g.strings[f].assign(value);
          break;
        }
      }
    }
  }

  void Emit(GeoObject& feature) {
    if (!feature.geometry) {
      collector_->LeftOut("feature without geometry");
      return;
    }
    for (const char* kind : feature.geometry->leftOut) collector_->LeftOut(kind);
    for (const Position& p : feature.geometry->positions) {
      FoundPoint point;
      if (p.numbers >= 1) point.longitude = p.longitude;
      if (p.numbers >= 2) point.latitude = p.latitude;
      point.name = feature.strings[0];
      point.second = feature.strings[1];
      point.third = feature.strings[2];
      collector_->Add(++pointNumber_, point);
    }
  }

  bool NotGeoJson() {
    notGeoJson_ = true;
    return false;
  }

  TextEncoding input_;
  PointCollector* collector_;
  const JsonFeed* feed_;
  std::vector<std::string> names_[3];
  std::vector<Frame> frames_;
  std::vector<GeoObject> objects_;
  std::string key_;
  std::int64_t skip_ = 0;  // depth inside a value that does not count
  int coordinatesDepth_ = 0;
  std::int64_t pointNumber_ = 0;
  bool notGeoJson_ = false;
  int topLine_ = 1;
  std::string reason_;
};

}  // namespace

std::string PlainDecimalText(std::string_view number) {
  std::size_t e = number.find_first_of("eE");
  if (e == std::string_view::npos) return std::string(number);
  std::string_view mantissa = number.substr(0, e), exponentText = number.substr(e + 1);
  bool negative = !mantissa.empty() && mantissa.front() == '-';
  if (negative) mantissa.remove_prefix(1);
  bool negativeExponent = !exponentText.empty() && exponentText.front() == '-';
  if (!exponentText.empty() && (exponentText.front() == '-' || exponentText.front() == '+')) {
    exponentText.remove_prefix(1);
  }
  if (exponentText.empty()) return std::string(kNoNumber);
  std::int64_t exponent = 0;
  for (char c : exponentText) {
    if (c < '0' || c > '9') return std::string(kNoNumber);
    if (exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
  }
  if (negativeExponent) exponent = -exponent;
  std::string digits;
  std::int64_t point = 0;  // digits before the decimal point
  bool seenPoint = false;
  for (char c : mantissa) {
    if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else if (c >= '0' && c <= '9') {
      digits += c;
      if (!seenPoint) ++point;
    } else {
      return std::string(kNoNumber);
    }
  }
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return digits.empty() ? std::string(kNoNumber) : "0";
  digits.erase(0, first);
  point -= static_cast<std::int64_t>(first);
  point += exponent;
  if (point > kFarDigits) return std::string(kNoNumber);
  if (point < -kFarDigits) return "0";
  std::string out = negative ? "-" : "";
  std::int64_t size = static_cast<std::int64_t>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= size) {
    out += digits;
    out.append(static_cast<std::size_t>(point - size), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

bool ImportGeoJson(const std::string& inputName, FileReader* input, const ImportOptions& options,
                   ImportedPoints* points, WorkerPool&, const MessageSink& messages) {
  TextEncoding encoding = options.input.value_or(TextEncoding{true});
  PointCollector collector("point", encoding, options.overlay, points, messages);
  JsonFeed feed(input, encoding.utf8);
  GeoJsonReader reader(options, encoding, &collector, &feed);
  bool parsed = Json::sax_parse(FeedIterator(&feed), FeedIterator(), &reader);
  if (input->readError()) {
    SendLine(messages, "Error, could not read input file %s\n", inputName.c_str());
    return false;
  }
  if (reader.notGeoJson()) {
    SendLine(messages, "Error, %s at line %d\n", "no FeatureCollection, Feature or geometry", reader.topLine());
    return false;
  }
  if (!parsed) {
    SendLine(messages, "Error, %s at line %d\n", reader.reason().c_str(), feed.line());
    return false;
  }
  collector.Finish();
  return true;
}

LMK_END_NAMESPACE
