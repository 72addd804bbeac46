#include "gdal/string_fields.h"

#include "lib/import/column_aliases.h"
#include "ogr_feature.h"

namespace lmk::ogr {

namespace {

int FindField(const OGRFeatureDefn& defn, const std::string& name) {
  for (int i = 0; i < defn.GetFieldCount(); ++i) {
    if (EQUAL(defn.GetFieldDefn(i)->GetNameRef(), name.c_str())) return i;
  }
  return -1;
}

// The field of the first alias the layer has a field of, leaving out the
// fields in `taken`.
int FindAliasField(const OGRFeatureDefn& defn, PointField field, const std::array<int, 3>& taken) {
  for (std::string_view alias : ColumnAliases(field)) {
    int i = FindField(defn, std::string(alias));
    if (i >= 0 && i != taken[0] && i != taken[1] && i != taken[2]) return i;
  }
  return -1;
}

std::string FieldList(const OGRFeatureDefn& defn) {
  std::string list;
  for (int i = 0; i < defn.GetFieldCount(); ++i) {
    if (!list.empty()) list += ", ";
    list += defn.GetFieldDefn(i)->GetNameRef();
  }
  return list.empty() ? "none" : list;
}

}  // namespace

bool ChooseStringFields(const OGRFeatureDefn& defn, const StringFieldNames& names,
                        std::array<int, 3>* fields, std::string* problem) {
  const std::optional<std::string>* given[3] = {&names.name, &names.second, &names.third};
  static const char* const kOptions[3] = {"NAME_FIELD", "SECOND_FIELD", "THIRD_FIELD"};
  static const PointField kDefaults[3] = {PointField::kName, PointField::kSecond, PointField::kThird};
  *fields = {-1, -1, -1};
  // The fields named first: a default never takes a field that the user
  // gave to another string.
  for (int i = 0; i < 3; ++i) {
    const std::optional<std::string>& name = *given[i];
    if (!name || name->empty()) continue;
    (*fields)[i] = FindField(defn, *name);
    if ((*fields)[i] < 0) {
      *problem = std::string(kOptions[i]) + "=" + *name + ": the layer has no such field (its fields: " +
                 FieldList(defn) + ")";
      return false;
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (!*given[i]) (*fields)[i] = FindAliasField(defn, kDefaults[i], *fields);
  }
  if (!names.name && (*fields)[0] < 0) {
    for (int i = 0; i < defn.GetFieldCount(); ++i) {
      if (defn.GetFieldDefn(i)->GetType() == OFTString && i != (*fields)[1] && i != (*fields)[2]) {
        (*fields)[0] = i;
        break;
      }
    }
  }
  return true;
}

}  // namespace lmk::ogr
