#include "info/json_writer.h"

#include <string>

#include "gtest/gtest.h"
#include "info/utf8.h"
#include "info/xml_text.h"

namespace lmk {
namespace {

TEST(Utf8, WellFormedOnly) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"Caf\xC3\xA9", true},                 // é
      {"\xE2\x82\xAC", true},                // €
      {"\xF0\x9F\x97\xBA", true},            // a map, four bytes
      {"\xF4\x8F\xBF\xBF", true},            // U+10FFFF
      {"Caf\xE9", false},                    // Latin-1 é
      {"\xC3", false},                       // cut short
      {"\xC0\xAF", false},                   // overlong "/"
      {"\xE0\x9F\xBF", false},               // overlong three-byte form
      {"\xED\xA0\x80", false},               // a surrogate
      {"\xF4\x90\x80\x80", false},           // above U+10FFFF
      {"\x80", false},                       // a lone continuation byte
      {"\xE2\x82", false},                   // cut short
      {"\xE2\x28\xA1", false},               // bad continuation
  };
  for (const Case& c : cases) EXPECT_EQ(c.valid, IsValidUtf8(c.bytes)) << c.bytes;
}

TEST(JsonWriter, StringsAreUtf8OrByteByByte) {
  struct Case {
    std::string text, json;
  };
  const Case cases[] = {
      {"Dom Tower", "\"Dom Tower\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"a\nb\r\tc\x01\x1f", "\"a\\nb\\r\\tc\\u0001\\u001f\""},
      {"Caf\xC3\xA9", "\"Caf\xC3\xA9\""},
      // One byte that is not UTF-8 makes the whole string Latin-1.
      {"Caf\xE9 \xC3\xA9", "\"Caf\\u00e9 \\u00c3\\u00a9\""},
      {std::string("\xFF\x80", 2), "\"\\u00ff\\u0080\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonString(c.text, &out);
    EXPECT_EQ(c.json, out) << c.text;
  }
}

TEST(JsonWriter, NestsAndHandsOverEverything) {
  std::string all;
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
  const Case cases[] = {
      {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&apos;"},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"Caf\xE9", "Caf&#xE9;"},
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
