/*
 * Checks the JSON and XML string escapes against tables, and one nested document against its exact
 * text, commas and indents included.
 */
#include "info/json_writer.h"

#include <string>

#include "gtest/gtest.h"
#include "info/xml_text.h"

namespace lmk {
namespace {

TEST(JsonWriter, StringsAreUtf8OrCp1252) {
  struct Case {
    std::string text, json;
  };
  // The bytes 0xFF 0x80 0x81 are not UTF-8, so they are read as CP1252: U+00FF, U+20AC and U+0081,
  // the last byte having no CP1252 character and keeping its number.
  const Case cases[] = {
      {"Dom Tower", "\"Dom Tower\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"a\nb\r\tc\x01\x1f", "\"a\\nb\\r\\tc\\u0001\\u001f\""},
      {"Caf\xC3\xA9", "\"Caf\xC3\xA9\""},
      // One byte that is not UTF-8 makes the whole string CP1252.
      {"Caf\xE9 \xC3\xA9 \x96", "\"Caf\xC3\xA9 \xC3\x83\xC2\xA9 \xE2\x80\x93\""},
      {"\xFF\x80\x81", "\"\xC3\xBF\xE2\x82\xAC\xC2\x81\""},
      {"\x7F\xE9", "\"\\u007f\xC3\xA9\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonString(c.text, &out);
    EXPECT_EQ(c.json, out) << c.text;
  }
}

TEST(JsonWriter, NestsAndHandsOverEverything) {
  std::string all;
  // The pieces are joined, so the result does not depend on where the writer cuts. This text is
  // far below the spill size and arrives whole from Finish.
  JsonWriter json([&](std::string_view piece) { all += piece; });
  json.BeginObject();
  json.Key("n");
  json.Int(-3);
  json.Key("list");
  json.BeginArray();
  json.Number("1.50000");
  json.Bool(false);
  json.Null();
  json.EndArray();
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("o");
  json.BeginObject();
  json.Key("s");
  json.String("x");
  json.EndObject();
  json.EndObject();
  json.Finish();
  EXPECT_EQ(
      "{\n  \"n\": -3,\n  \"list\": [\n    1.50000,\n    false,\n    null\n  ],\n  \"empty\": [],\n"
      "  \"o\": {\n    \"s\": \"x\"\n  }\n}\n",
      all);
}

TEST(XmlText, MarkupEscapedAndEveryByteACharacter) {
  struct Case {
    std::string text, xml;
  };
  // A line feed and 0x01 both become U+FFFD while the tab passes, unlike in JSON, where each has
  // an escape.
  const Case cases[] = {
      {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&apos;"},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"Caf\xE9 \x96", "Caf\xC3\xA9 \xE2\x80\x93"},
      {"line\nfeed\x01\ttab", "line&#xFFFD;feed&#xFFFD;\ttab"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendXmlText(c.text, &out);
    EXPECT_EQ(c.xml, out) << c.text;
  }
}

}  // namespace
}  // namespace lmk
