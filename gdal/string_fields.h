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
// named field must exist (letter case aside). By default the name comes from
// a field called "name" in any letter case, else from the first string
// field; the second and third strings from fields called "second" and
// "third", so that an overlay read by this driver is written back as it was.
// False, with `problem` set, when a named field is missing.
bool ChooseStringFields(const OGRFeatureDefn& defn, const StringFieldNames& names,
                        std::array<int, 3>* fields, std::string* problem);

}  // namespace lmk::ogr

#endif  // LMK_GDAL_STRING_FIELDS_H_
