#include "gdal/string_fields.h"

#include "ogr_feature.h"

namespace lmk::ogr {

namespace {

int FindField(const OGRFeatureDefn& defn, const std::string& name) {
  for (int i = 0; i < defn.GetFieldCount(); ++i) {
    if (EQUAL(defn.GetFieldDefn(i)->GetNameRef(), name.c_str())) return i;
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
  static const char* const kDefaults[3] = {"name", "second", "third"};
  for (int i = 0; i < 3; ++i) {
    const std::optional<std::string>& name = *given[i];
    if (!name) {
      (*fields)[i] = FindField(defn, kDefaults[i]);
    } else if (name->empty()) {
      (*fields)[i] = -1;
    } else {
      (*fields)[i] = FindField(defn, *name);
      if ((*fields)[i] < 0) {
        *problem = std::string(kOptions[i]) + "=" + *name + ": the layer has no such field (its fields: " +
                   FieldList(defn) + ")";
        return false;
      }
    }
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
