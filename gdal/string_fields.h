// Which fields of a source layer give an overlay point its three strings.
#ifndef LMK_GDAL_STRING_FIELDS_H_
#define LMK_GDAL_STRING_FIELDS_H_

#include <array>
#include <optional>
#include <string>

class OGRFeatureDefn;

namespace lmk::ogr {

struct StringFieldNames {
  // Unset: the default. An empty name: no field.
  std::optional<std::string> name;
  std::optional<std::string> second;
  std::optional<std::string> third;
};

// The field indexes for the name, second and third string, -1 for none. A
// named field must exist (letter case aside). By default each string comes
// from the field of the first of its aliases (lib/import/column_aliases.h,
// in any letter case) that the layer has: "name", "title", "label" for the
// name, else the first string field; "second", "description", ... and
// "third", "phone", ... for the others. The reader's own fields come first
// among the aliases, so that an overlay read by this driver is written back
// as it was. A default never takes a field named for another string.
// False, with `problem` set, when a named field is missing.
bool ChooseStringFields(const OGRFeatureDefn& defn, const StringFieldNames& names,
                        std::array<int, 3>* fields, std::string* problem);

}  // namespace lmk::ogr

#endif  // LMK_GDAL_STRING_FIELDS_H_
