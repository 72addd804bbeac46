#include "info/summary_json.h"

#include <string>

#include "gtest/gtest.h"
#include "info/json_writer.h"
#include "info/overlay_summary.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/test_source.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

// The bytes JSON forbids inside a string as they are: U+0000-U+001F. A
// writer's own line ends lie between tokens, never inside a string.
std::string RawControlInString(const std::string& json) {
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(json[i]);
    if (inString && c == '\\') {
      ++i;
    } else if (c == '"') {
      inString = !inString;
    } else if (inString && (c < 0x20 || c == 0x7F)) {
      return "byte " + std::to_string(c) + " at " + std::to_string(i);
    }
  }
  return inString ? "a string without its end" : "";
}

std::string Document(const std::string& file, const std::string& bytes, std::string_view pointName) {
  test::TestSource source(bytes);
  const OverlaySummary summary = SummarizeOverlay(&source, false);
  std::string out;
  JsonWriter json([&](std::string_view piece) { out += piece; });
  json.BeginObject();
  WriteSummaryJson(file, summary, &json);
  json.Key("point");
  WritePointJson(100, 50, pointName, "tab\there", std::string("nul\0x", 5), &json);
  json.EndObject();
  json.Finish();
  return out;
}

// Every control character of the file name and of the point strings is
// escaped, DEL too, so that the document always parses.
TEST(SummaryJson, ControlCharactersOfNamesAndPointsAreEscaped) {
  const std::string file = test::OnePointFile({test::Point2(100, 50, "A")});
  std::string every;
  for (int c = 0; c < 0x20; ++c) every.push_back(static_cast<char>(c));
  every += "\x7F";
  const std::string json = Document("f" + every + ".lmk", file, "p" + every);
  EXPECT_EQ("", RawControlInString(json)) << json;
  const std::string escaped =
      "\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\u0008\\t\\n\\u000b\\u000c\\r\\u000e\\u000f"
      "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d"
      "\\u001e\\u001f\\u007f";
  EXPECT_NE(std::string::npos, json.find("\"file\": \"f" + escaped + ".lmk\"")) << json;
  EXPECT_NE(std::string::npos, json.find("\"name\": \"p" + escaped + "\"")) << json;
  EXPECT_NE(std::string::npos, json.find("\"second\": \"tab\\there\"")) << json;
  EXPECT_NE(std::string::npos, json.find("\"third\": \"nul\\u0000x\"")) << json;
  // Bytes that are not UTF-8 along with them: the strings are read as CP1252,
  // 0x9B as "›" and not as the C1 control of its value.
  const std::string cp1252 = Document("\xE9\x01", file, "\x9B");
  EXPECT_EQ("", RawControlInString(cp1252)) << cp1252;
  EXPECT_NE(std::string::npos, cp1252.find("\"file\": \"\xC3\xA9\\u0001\"")) << cp1252;
  EXPECT_NE(std::string::npos, cp1252.find("\"name\": \"\xE2\x80\xBA\"")) << cp1252;
}

// The bytes of deleted records as the reader takes them, also where a size
// field says less than a record head or is negative.
TEST(SummaryJson, DeletedBytesAreThoseTheReaderTakes) {
  std::string deleted(1, '\0');
  deleted += test::Le32(-1);
  const std::string json = Document("d.lmk", deleted + test::Point2(100, 50, "A"), "A");
  EXPECT_NE(std::string::npos, json.find("\"deletedRecords\": 1,\n  \"deletedBytes\": 5,\n")) << json;
}

}  // namespace
}  // namespace lmk
