/*
 * Runs literal texts through ParseOtherTags and compares each outcome as one flattened string, so
 * that the tags, their order, null values and the success flag are checked together. A second test
 * looks keys up in a parsed list through OtherTagValue.
 */
#include "gdal/other_tags.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace lmk::ogr {
namespace {

// Tags as key=value, NULL values as key (null); a fault as "!".
std::string Show(const std::vector<OtherTag>& tags, bool ok) {
  std::string out;
  for (const OtherTag& tag : tags) {
    if (!out.empty()) out += " | ";
    out += tag.key + (tag.null ? " (null)" : "=" + tag.value);
  }
  // With no tag before the fault, out is empty and the result is " !", leading space included.
  return ok ? out : out + " !";
}

TEST(OtherTags, ParsesTheOsmDriversTextForm) {
  struct Case {
    const char* text;
    const char* tags;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"  ", ""},
      {R"("name:en"=>"Central Station")", "name:en=Central Station"},
      {R"("name:en"=>"Central Station","ref"=>"8400058")", "name:en=Central Station | ref=8400058"},
      {R"( "a" => "1" , "b"=>"2" )", "a=1 | b=2"},
      // Commas, arrows and quotes inside keys and values.
      {R"("addr:street"=>"Rue de la Paix, 5","note"=>"a=>b")", "addr:street=Rue de la Paix, 5 | note=a=>b"},
      {R"("name"=>"the \"Dom\" tower","path"=>"C:\\dir\\")", R"(name=the "Dom" tower | path=C:\dir\)"},
      {R"("odd\"key"=>"")", R"(odd"key=)"},
      {"\"name:zh\"=>\"\xe4\xb8\xad\xe6\x96\x87\"", "name:zh=\xe4\xb8\xad\xe6\x96\x87"},
      {R"("fixme"=>NULL,"ref"=>"1")", "fixme (null) | ref=1"},
      // Faults: the tags before them are kept.
      {R"("a"=>"1","b"=>"2)", "a=1 !"},
      {R"("a"=>"1" "b"=>"2")", "a=1 !"},
      {R"("a"=>"1",)", "a=1 !"},
      {R"("a"="1")", " !"},
      {R"(a=>"1")", " !"},
      {R"("a"=>"1\)", " !"},
      {R"("a"=>nil)", " !"},
  };
  for (const Case& c : cases) {
    // A new vector for each case, so that tags kept from a faulty text cannot reach the next.
    std::vector<OtherTag> tags;
    bool ok = ParseOtherTags(c.text, &tags);
    EXPECT_EQ(Show(tags, ok), c.tags) << c.text;
  }
}

TEST(OtherTags, ValueOfAKey) {
  std::vector<OtherTag> tags;
  // The key name:en comes twice, and the lookup must give the first value, "Dom", not "later".
  ASSERT_TRUE(ParseOtherTags(R"("name:en"=>"Dom","Name"=>"x","ref"=>NULL,"name:en"=>"later")", &tags));
  EXPECT_EQ(OtherTagValue(tags, "name:en"), "Dom");
  EXPECT_EQ(OtherTagValue(tags, "name"), "");  // letter case counts
  EXPECT_EQ(OtherTagValue(tags, "Name"), "x");
  EXPECT_EQ(OtherTagValue(tags, "ref"), "");
  EXPECT_EQ(OtherTagValue(tags, "missing"), "");
}

}  // namespace
}  // namespace lmk::ogr
