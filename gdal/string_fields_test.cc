// Where the strings come from when the options name lists of fields, and
// the keys of the OSM driver's other_tags among them.
#include "gdal/string_fields.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ogr_feature.h"

namespace lmk::ogr {
namespace {

using Defn = std::unique_ptr<OGRFeatureDefn, void (*)(OGRFeatureDefn*)>;

// AddFieldDefn copies the definition, so the local one may go out of scope. The layer definition
// is reference counted, hence Release in the deleter instead of delete.
Defn Layer(const std::vector<std::pair<const char*, OGRFieldType>>& fields) {
  auto* d = new OGRFeatureDefn("x");
  for (auto [name, type] : fields) {
    OGRFieldDefn f(name, type);
    d->AddFieldDefn(&f);
  }
  return Defn(d, [](OGRFeatureDefn* p) { p->Release(); });
}

// The places of one string as text: field numbers and "tag:" keys.
std::string Show(const std::vector<StringSource>& sources) {
  // Places 1, key name:en and 4 show as "1 tag:name:en 4"; a string without places shows as empty
  // text.
  std::string out;
  for (const StringSource& s : sources) {
    if (!out.empty()) out += " ";
    out += s.field >= 0 ? std::to_string(s.field) : "tag:" + s.tag;
  }
  return out;
}

// The fields of the OSM driver's points layer.
const std::vector<std::pair<const char*, OGRFieldType>> kOsm = {
    {"osm_id", OFTString}, {"name", OFTString},   {"barrier", OFTString}, {"highway", OFTString},
    {"ref", OFTString},    {"address", OFTString}, {"is_in", OFTString},  {"place", OFTString},
    {"man_made", OFTString}, {"other_tags", OFTString}};

TEST(StringSources, ListsOfFieldsAndOtherTagsKeys) {
  // A layer without other_tags. Name tests letter case, "a,b" tests a comma within a field name,
  // and label and note are there for the defaults to find.
  const std::vector<std::pair<const char*, OGRFieldType>> plain = {
      {"id", OFTInteger}, {"Name", OFTString}, {"label", OFTString}, {"a,b", OFTString}, {"note", OFTString}};
  struct Case {
    const char* what;
    const std::vector<std::pair<const char*, OGRFieldType>>* fields;
    StringFieldNames names;
    const char* name;
    const char* second;
    const char* third;
    bool otherTags;
  };
  // Strings left unset show the defaults: 5 is address, the second string's default in the OSM
  // layer, and 4 is note in the plain one. In the case where the third string is given
  // "name,note", fields 1 and 4 are taken, so the name falls to label (2) and the second string
  // finds nothing. An empty third option gives no place, like a default without a match.
  const std::vector<Case> cases = {
      {"fields and keys in the order given", &kOsm, {std::string("name,name:en,ref"), {}, {}}, "1 tag:name:en 4", "5", "", true},
      {"one key", &kOsm, {std::string("name:en"), std::string("amenity"), std::string("")}, "tag:name:en", "tag:amenity", "", true},
      {"blanks around names, empty names", &kOsm, {std::string(" name:en ,, REF ,"), {}, {}}, "tag:name:en 4", "5", "", true},
      {"no tag asked for: other_tags is not read", &kOsm, {std::string("name,ref"), {}, {}}, "1 4", "5", "", false},
      {"the defaults after a list", &kOsm, {{}, std::string("name,ref"), {}}, "0", "1 4", "", false},
      {"a list without other_tags: its fields alone", &plain, {std::string("title,NAME,label"), {}, {}}, "1 2", "4", "", false},
      {"a field whose name holds a comma", &plain, {{}, std::string("A,B"), {}}, "1", "3", "", false},
      {"a default leaves the fields of a list alone", &plain, {{}, {}, std::string("name,note")}, "2", "", "1 4", false},
      {"commas alone: no field", &plain, {std::string(","), {}, {}}, "", "4", "", false},
  };
  for (const Case& c : cases) {
    StringSources sources;
    std::string problem;
    // The temporary layer dies at the end of this statement; the sources hold only numbers and
    // text, so they can be checked afterwards.
    ASSERT_TRUE(ChooseStringSources(*Layer(*c.fields), c.names, &sources, &problem)) << c.what << ": " << problem;
    EXPECT_EQ(Show(sources.strings[0]), c.name) << c.what;
    EXPECT_EQ(Show(sources.strings[1]), c.second) << c.what;
    EXPECT_EQ(Show(sources.strings[2]), c.third) << c.what;
    // 9 is the position of other_tags in kOsm and has to follow any change to that list.
    EXPECT_EQ(sources.otherTags, c.otherTags ? 9 : -1) << c.what;
  }
}

TEST(StringSources, NamesThatFindNothingAreRefused) {
  struct Case {
    std::vector<std::pair<const char*, OGRFieldType>> fields;
    const char* name;
    const char* problem;
  };
  // No layer here has a usable other_tags, since any unknown name would otherwise pass as a key.
  // The cases cover both wordings, for a single name and for a list, and the "none" shown for a
  // layer without fields.
  const std::vector<Case> cases = {
      {{{"name", OFTString}, {"cmt", OFTString}}, "desc", "NAME_FIELD=desc: the layer has no such field (its fields: name, cmt)"},
      {{{"name", OFTString}}, "name:en,ref", "NAME_FIELD=name:en,ref: the layer has none of these fields (its fields: name)"},
      // An other_tags that is no String field is no OSM tag list.
      {{{"other_tags", OFTInteger}}, "name:en", "NAME_FIELD=name:en: the layer has no such field (its fields: other_tags)"},
      {{}, "a, b", "NAME_FIELD=a, b: the layer has none of these fields (its fields: none)"},
  };
  for (const Case& c : cases) {
    StringSources sources;
    std::string problem;
    StringFieldNames names;
    // The other two options stay unset. They could not fail anyway, as defaults that find nothing
    // are no error.
    names.name = c.name;
    EXPECT_FALSE(ChooseStringSources(*Layer(c.fields), names, &sources, &problem)) << c.name;
    // The full text is compared, so rewording a message in NamedSources means changing these cases
    // too.
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
}  // namespace lmk::ogr
