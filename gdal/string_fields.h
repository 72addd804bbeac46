// Which fields of a source layer give an overlay point its three strings.
#ifndef LMK_GDAL_STRING_FIELDS_H_
#define LMK_GDAL_STRING_FIELDS_H_

#include <array>
#include <optional>
#include <string>
#include <vector>

class OGRFeatureDefn;

namespace lmk::ogr {

struct StringFieldNames {
  // Unset: the default. An empty name: no field. A name, or a
  // comma-separated list of names tried in order.
  std::optional<std::string> name;
  std::optional<std::string> second;
  std::optional<std::string> third;
};

// One place a string may come from: a field of the layer, or (field -1) a
// key of its other_tags field, as GDAL's OSM driver fills it.
struct StringSource {
  int field = -1;
  std::string tag;
  bool operator==(const StringSource&) const = default;
};

// For each of the name, second and third string, its places in the order
// to try them: the first that gives a non-empty text gives the string.
struct StringSources {
  std::array<std::vector<StringSource>, 3> strings;
  int otherTags = -1;  // the other_tags field, where a tag is looked up
};

// The places of the three strings. A name that is a field of the layer
// (letter case aside) is that field, even with a comma in it. Otherwise a
// name without a comma must be a field, unless the layer has other_tags, where it
// is then a key; a list is split at its commas (blanks around a name and
// empty names left out), each name a field or else a key of other_tags,
// where the layer has that; a list needs one of them to be a field or the
// layer to have other_tags. A name found nowhere just gives no text.
//
// By default each string comes from the field of the first of its aliases
// (lib/import/column_aliases.h, in any letter case) that the layer has:
// "name", "title", "label" for the name, else the first string field;
// "second", "description", ... and "third", "phone", ... for the others.
// The reader's own fields come first among the aliases, so that an overlay
// read by this driver is written back as it was. A default never takes a
// field named for another string. False, with `problem` set, when a name
// or list finds nothing.
bool ChooseStringSources(const OGRFeatureDefn& defn, const StringFieldNames& names, StringSources* sources,
                         std::string* problem);

// The field of each string when every string has one place at most (-1
// for none): ChooseStringSources' first field of each.
bool ChooseStringFields(const OGRFeatureDefn& defn, const StringFieldNames& names,
                        std::array<int, 3>* fields, std::string* problem);

}  // namespace lmk::ogr

#endif  // LMK_GDAL_STRING_FIELDS_H_
