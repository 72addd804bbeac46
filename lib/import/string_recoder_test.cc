/*
 * Checks the conversion of single strings between encodings and the notes about it. Each table
 * case uses a new recoder and report, and compares the stored bytes as well as the notes, which
 * Notes collects through a sink into one string. The report is then tested alone for its limit on
 * examples, for merging and for clearing.
 */
#include "lib/import/string_recoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace lmk {
namespace {

// The page named here has no effect in Recode, which looks at a page only when the encoding is not
// UTF-8.
TextEncoding Utf8() { return TextEncoding{true, CodePage::kCp1252}; }
TextEncoding Page(CodePage page) { return TextEncoding{false, page}; }

std::string Notes(const RecodingReport& report, std::string_view unit = "line",
                  std::string_view encoding = "CP1252") {
  std::string out;
  report.Send([&](std::string_view line) { out += line; }, unit, encoding);
  return out;
}

// The notes are the complete expected text; an empty string means that nothing may be reported.
struct RecodeCase {
  const char* what;
  TextEncoding from, to;
  std::string input;
  std::string stored;  // the overlay's bytes
  std::string notes;   // of this one string, at line 3
};

TEST(StringRecoder, StringsIntoTheOverlaysEncoding) {
  const std::vector<RecodeCase> cases = {
      {"a letter the page lacks becomes its base letter", Utf8(), Page(CodePage::kCp1252), "Łódź",
       "L\xF3" "dz", "Note: 1 strings changed to fit CP1252\n\tline 3: \"Łódź\" -> \"Lódz\"\n"},
      {"a letter the page has is kept", Utf8(), Page(CodePage::kCp1252), "Zürich", "Z\xFCrich", ""},
      {"Chinese: one ? per character", Utf8(), Page(CodePage::kCp1252), "北京", "??",
       "Note: 1 strings changed to fit CP1252\n\tline 3: \"北京\" -> \"??\"\n"},
      {"Korean: one ? per character", Utf8(), Page(CodePage::kCp1252), "서울", "??",
       "Note: 1 strings changed to fit CP1252\n\tline 3: \"서울\" -> \"??\"\n"},
      {"bytes that are not UTF-8 are read as CP1252", Utf8(), Page(CodePage::kCp1252), "caf\xE9 \x80",
       "caf\xE9 \x80", "Note: 2 bytes were not UTF-8 and were read as CP1252\n"},
      {"bytes that are not UTF-8 into a UTF-8 overlay", Utf8(), Utf8(), "caf\xE9", "café",
       "Note: 1 bytes were not UTF-8 and were read as CP1252\n"},
      {"a UTF-8 overlay keeps every letter", Utf8(), Utf8(), "Łódź 北京", "Łódź 北京", ""},
      {"CP1252 into CP1250: the letters CP1250 has stay", Page(CodePage::kCp1252), Page(CodePage::kCp1250),
       "Z\xFCrich \x9A", "Z\xFCrich \x9A", ""},
      {"CP1252 into CP1250: the others lose their marks or split", Page(CodePage::kCp1252),
       Page(CodePage::kCp1250), "\x8Cuvre \xE0", "OEuvre a",
       "Note: 1 strings changed to fit CP1250\n\tline 3: \"Œuvre à\" -> \"OEuvre a\"\n"},
      {"CP1252 into a UTF-8 overlay", Page(CodePage::kCp1252), Utf8(), "Z\xFCrich \x80", "Zürich €", ""},
      {"ASCII stays in every pair", Page(CodePage::kCp1251), Page(CodePage::kIso8859_2), "Plain 1", "Plain 1",
       ""},
  };
  for (const RecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    StringRecoder recoder(c.from, c.to);
    RecodingReport report;
    // The returned view may point into this string, so it has to live until the comparison is
    // done.
    std::string room;
    EXPECT_EQ(c.stored, recoder.Recode(c.input, 3, &room, &report));
    EXPECT_EQ(c.notes, Notes(report, "line", c.to.Name()));
    // A report is empty exactly when it has no notes to send.
    EXPECT_EQ(c.notes.empty(), report.empty());
  }
}

TEST(StringRecoder, WithoutAnInputEncodingTheBytesStay) {
  for (TextEncoding to : {Page(CodePage::kCp1252), Page(CodePage::kCp1250), Utf8()}) {
    StringRecoder recoder(std::nullopt, to);
    EXPECT_TRUE(recoder.keepsBytes());
    RecodingReport report;
    std::string room;
    // The first two bytes would be valid UTF-8 and the last two are not. Neither matters here,
    // even when the overlay is UTF-8.
    EXPECT_EQ("\xC5\x81\xFF\x80", recoder.Recode("\xC5\x81\xFF\x80", 1, &room, &report));
    EXPECT_TRUE(report.empty());
  }
}

TEST(RecodingReport, AtMostFiveExamplesAndMergedInInputOrder) {
  RecodingReport first, later;
  for (int line = 1; line <= 3; ++line) first.Changed(line, "Ł" + std::to_string(line), "L");
  // The four changes bring the count to 3 + 4 = 7, but only two of them find room among the five
  // examples, so rows 12 and 13 are counted and not shown.
  for (int line = 10; line <= 13; ++line) later.Changed(line, "ß", "ss");
  later.NotUtf8(2);
  first.Merge(later);
  EXPECT_EQ(
      "Note: 7 strings changed to fit CP1250\n"
      "\trow 1: \"Ł1\" -> \"L\"\n"
      "\trow 2: \"Ł2\" -> \"L\"\n"
      "\trow 3: \"Ł3\" -> \"L\"\n"
      "\trow 10: \"ß\" -> \"ss\"\n"
      "\trow 11: \"ß\" -> \"ss\"\n"
      "Note: 2 bytes were not UTF-8 and were read as CP1252\n",
      Notes(first, "row", "CP1250"));
  // A report already full takes no examples from a later one.
  RecodingReport full;
  // The sixth change is already beyond the limit; the merge below adds one more to the count,
  // which makes 7.
  for (int line = 1; line <= 6; ++line) full.Changed(line, "a", "b");
  RecodingReport more;
  more.Changed(100, "x", "y");
  full.Merge(more);
  std::string notes = Notes(full, "offset");
  EXPECT_EQ(0u, notes.find("Note: 7 strings changed to fit CP1252\n"));
  // Changes 6 and 100 may appear in the count only, while the fifth is still quoted.
  EXPECT_EQ(std::string::npos, notes.find("offset 6:"));
  EXPECT_EQ(std::string::npos, notes.find("offset 100:"));
  EXPECT_NE(std::string::npos, notes.find("\toffset 5: \"a\" -> \"b\"\n"));
  // Clearing drops the examples along with the counts, so the report sends nothing afterwards.
  full.Clear();
  EXPECT_TRUE(full.empty());
  EXPECT_EQ("", Notes(full));
}

}  // namespace
}  // namespace lmk
