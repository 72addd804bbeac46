/*
 * Decides, from a layer's definition and the user's options, where each of an overlay point's
 * three strings is read. Explicit names are resolved first, into field numbers or other_tags keys,
 * and the fields they use are collected in a list of taken ones. Defaults by alias then pick among
 * the remaining fields, and the name alone has a last resort, the first free String field.
 * ChooseStringFields reduces the same result to one field per string.
 */
#include "gdal/string_fields.h"

#include <algorithm>

#include "gdal/other_tags.h"
#include "lib/import/column_aliases.h"
#include "ogr_feature.h"

namespace lmk::ogr {

namespace {

// EQUAL ignores letter case, so REF finds ref. Of several fields whose names differ only in case,
// the one with the lowest number wins.
int FindField(const OGRFeatureDefn& defn, const std::string& name) {
  for (int i = 0; i < defn.GetFieldCount(); ++i) {
    if (EQUAL(defn.GetFieldDefn(i)->GetNameRef(), name.c_str())) return i;
  }
  return -1;
}

bool Taken(const std::vector<int>& taken, int field) {
  return std::find(taken.begin(), taken.end(), field) != taken.end();
}

// The field of the first alias the layer has a field of, leaving out the
// fields in `taken`.
int FindAliasField(const OGRFeatureDefn& defn, PointField field, const std::vector<int>& taken) {
  // The order of the aliases decides, not that of the fields. A taken field does not end the
  // search: with fields Name and label and Name given to the third string, the alias name is
  // passed over and label gives the name.
  for (std::string_view alias : ColumnAliases(field)) {
    int i = FindField(defn, std::string(alias));
    if (i >= 0 && !Taken(taken, i)) return i;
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

// The names of a list, blanks around each and empty ones left out.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The piece after the last comma is handled too, even when empty: start is then the list's
  // length, which substr still accepts. " name:en ,, REF ," gives name:en and REF.
  for (;;) {
    std::size_t comma = list.find(',', start);
    std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::size_t first = name.find_first_not_of(" \t");
    if (first != std::string::npos) names.push_back(name.substr(first, name.find_last_not_of(" \t") - first + 1));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

// The places that `given` names; false, with `problem` set, when it finds
// none where it must.
bool NamedSources(const OGRFeatureDefn& defn, const char* option, const std::string& given, bool otherTags,
                  std::vector<StringSource>* sources, std::string* problem) {
  // The whole text is tried as one field before any split, so that a field called "a,b" can be
  // named at all.
  if (int field = FindField(defn, given); field >= 0) {
    sources->push_back({field, ""});
    return true;
  }
  const bool list = given.find(',') != std::string::npos;
  bool anyField = false;
  for (const std::string& name : list ? SplitList(given) : std::vector<std::string>{given}) {
    int field = FindField(defn, name);
    anyField = anyField || field >= 0;
    if (field >= 0) {
      sources->push_back({field, ""});
    } else if (otherTags) {
      // Any name that is no field becomes a key here, a misspelt field name included, so no error
      // is raised on a layer with other_tags. Without other_tags, unknown names in a list are
      // dropped as long as one name is a field.
      sources->push_back({-1, name});
    }
  }
  if (anyField || otherTags || (list && SplitList(given).empty())) return true;
  *problem = std::string(option) + "=" + given + (list ? ": the layer has none of these fields" : ": the layer has no such field") +
             " (its fields: " + FieldList(defn) + ")";
  return false;
}

}  // namespace

// On failure the strings handled before the bad option keep their places, so the result is usable
// only when this returns true.
bool ChooseStringSources(const OGRFeatureDefn& defn, const StringFieldNames& names, StringSources* sources,
                         std::string* problem) {
  const std::optional<std::string>* given[3] = {&names.name, &names.second, &names.third};
  static const char* const kOptions[3] = {"NAME_FIELD", "SECOND_FIELD", "THIRD_FIELD"};
  static const PointField kDefaults[3] = {PointField::kName, PointField::kSecond, PointField::kThird};
  *sources = StringSources();
  int otherTags = FindField(defn, kOtherTagsField);
  if (otherTags >= 0 && defn.GetFieldDefn(otherTags)->GetType() != OFTString) otherTags = -1;
  // The fields named first: a default never takes a field that the user
  // gave to another string.
  std::vector<int> taken;
  bool anyTag = false;
  for (int i = 0; i < 3; ++i) {
    const std::optional<std::string>& name = *given[i];
    // Unset and empty are both skipped here but part ways in the next loop: only an unset name
    // gets a default, while an empty one leaves its string without a source.
    if (!name || name->empty()) continue;
    if (!NamedSources(defn, kOptions[i], *name, otherTags >= 0, &sources->strings[i], problem)) return false;
    for (const StringSource& source : sources->strings[i]) {
      if (source.field >= 0) taken.push_back(source.field);
      anyTag = anyTag || source.field < 0;
    }
  }
  // Stays -1 when no key was asked for, even if the layer has the field, so a caller can tell that
  // no tags need parsing.
  if (anyTag) sources->otherTags = otherTags;
  int defaults[3] = {-1, -1, -1};
  for (int i = 0; i < 3; ++i) {
    if (*given[i]) continue;
    defaults[i] = FindAliasField(defn, kDefaults[i], taken);
    if (defaults[i] >= 0) taken.push_back(defaults[i]);
  }
  // Runs after all three alias lookups, so the name cannot grab a field that suits another string
  // better: if the second string took field 0 by alias, a String field 1 gives the name.
  if (!names.name && defaults[0] < 0) {
    for (int i = 0; i < defn.GetFieldCount(); ++i) {
      if (defn.GetFieldDefn(i)->GetType() == OFTString && i != defaults[1] && i != defaults[2] &&
          !Taken(taken, i)) {
        defaults[0] = i;
        break;
      }
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (defaults[i] >= 0) sources->strings[i].push_back({defaults[i], ""});
  }
  return true;
}

bool ChooseStringFields(const OGRFeatureDefn& defn, const StringFieldNames& names,
                        std::array<int, 3>* fields, std::string* problem) {
  StringSources sources;
  *fields = {-1, -1, -1};
  // The fields are already -1 at this point, so a failure leaves no stale numbers behind.
  if (!ChooseStringSources(defn, names, &sources, problem)) return false;
  for (int i = 0; i < 3; ++i) {
    // Keys are skipped: places 1, name:en, 4 give field 1, and a string with keys alone stays -1.
    for (const StringSource& source : sources.strings[i]) {
      if (source.field >= 0) {
        (*fields)[i] = source.field;
        break;
      }
    }
  }
  return true;
}

}  // namespace lmk::ogr
