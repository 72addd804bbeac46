// The tags that GDAL's OSM driver gives no field of their own: one String
// field, other_tags, in the text form of PostgreSQL's hstore:
//   "name:en"=>"Central Station","ref"=>"8400058"
// A backslash stands before each double quote and backslash of a key or a
// value; a value may also be NULL, unquoted.
#ifndef LMK_GDAL_OTHER_TAGS_H_
#define LMK_GDAL_OTHER_TAGS_H_

#include <string>
#include <string_view>
#include <vector>

namespace lmk::ogr {

inline constexpr char kOtherTagsField[] = "other_tags";

struct OtherTag {
  std::string key;
  std::string value;
  bool null = false;  // NULL: the key without a value
};

// The tags of `text` in their order. False when the text breaks the form:
// the tags before the fault are in `tags`, none after it.
bool ParseOtherTags(std::string_view text, std::vector<OtherTag>* tags);

// The value of the first tag whose key is `key` (letter case counts, as in
// OSM); empty for none, for NULL and for a key after a fault.
std::string_view OtherTagValue(const std::vector<OtherTag>& tags, std::string_view key);

}  // namespace lmk::ogr

#endif  // LMK_GDAL_OTHER_TAGS_H_
