#include "lmk/poi_line.h"

#include <cstring>
#include <exception>

#include "lib/text/poi_fields.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

PoiLine ParsePoiLine(std::string_view line) {
  PoiLine result;
  // The in-place parser reads to a zero byte and cuts the fields in the copy,
  // whose own zero byte ends it.
  try {
    result.text_.assign(line.substr(0, line.find('\0')));
  } catch (const std::exception&) {  // no memory (or a length beyond any string's)
    result.outcome_ = PoiLineOutcome::kOutOfMemory;
    return result;
  }
  PoiFields fields;
  int outcome = ParsePoiFields(result.text_.data(), &fields);
  switch (outcome) {
    case kPoiPoint: result.outcome_ = PoiLineOutcome::kPoint; break;
    case kPoiOutOfRange: result.outcome_ = PoiLineOutcome::kOutOfRange; break;
    case kPoiIgnored: result.outcome_ = PoiLineOutcome::kIgnored; break;
    default: result.outcome_ = PoiLineOutcome::kSyntaxError; break;
  }
  if (outcome != kPoiPoint && outcome != kPoiOutOfRange) {
    result.text_.clear();
    return result;
  }
  result.longitude_ = fields.longitude;
  result.latitude_ = fields.latitude;
  const char* strings[3] = {fields.name, fields.second, fields.third};
  for (int i = 0; i < 3; ++i) {
    // An empty field may be the parser's empty literal; any other lies in the copy.
    if (*strings[i] == '\0') continue;
    result.fields_[i].at = static_cast<std::size_t>(strings[i] - result.text_.data());
    result.fields_[i].length = std::strlen(strings[i]);
  }
  return result;
}

LMK_END_NAMESPACE
