/*
 * Pins down which spellings FindCodePage takes and which it refuses, that canonical names lead
 * back to their page, and that UTF-8 is recognised by a function of its own.
 */
#include "lmk/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace lmk {
namespace {

TEST(CodePageName, TakesTheNamesAndAliasesOfTheOverlayPagesOnly) {
  struct Case {
    const char* name;
    CodePage page;
  };
  // Mixes letter case, dashes and underscores, so that the folding is tested together with the
  // table.
  const Case taken[] = {
      {"CP1250", CodePage::kCp1250},         {"windows-1250", CodePage::kCp1250},
      {"cp1251", CodePage::kCp1251},         {"WINDOWS1251", CodePage::kCp1251},
      {"CP1252", CodePage::kCp1252},         {"Windows-1252", CodePage::kCp1252},
      {"cp-1252", CodePage::kCp1252},        {"CP1253", CodePage::kCp1253},
      {"CP1254", CodePage::kCp1254},         {"windows-1257", CodePage::kCp1257},
      {"ISO-8859-1", CodePage::kIso8859_1},  {"iso8859-1", CodePage::kIso8859_1},
      {"ISO_8859-1", CodePage::kIso8859_1},  {"iso88591", CodePage::kIso8859_1},
      {"latin1", CodePage::kIso8859_1},      {"Latin-1", CodePage::kIso8859_1},
      {"L1", CodePage::kIso8859_1},          {"ISO-8859-2", CodePage::kIso8859_2},
      {"latin2", CodePage::kIso8859_2},      {"ISO-8859-15", CodePage::kIso8859_15},
      {"iso885915", CodePage::kIso8859_15},  {"LATIN-9", CodePage::kIso8859_15},
  };
  for (const Case& c : taken) {
    std::optional<CodePage> page = FindCodePage(c.name);
    // Must stop the test here when nothing is found, because the next line dereferences the
    // optional.
    ASSERT_TRUE(page) << c.name;
    EXPECT_EQ(c.page, *page) << c.name;
    // The canonical name names the same page.
    EXPECT_EQ(c.page, FindCodePage(CodePageName(c.page))) << c.name;
  }
  // Besides other encodings these are near misses: "CP125" is too short, "CP12520" too long and
  // "CP1252 " ends in a space, so a match by prefix or with trimming would fail here.
  const char* refused[] = {"",      "UTF-8",   "UTF-7",    "UTF-16",   "ISO-2022-JP", "KOI8-R",   "CP1255",
                           "CP125", "CP12520", "ISO-8859", "ISO-8859-5", "latin",     "nonsense", "CP1252 "};
  for (const char* name : refused) EXPECT_FALSE(FindCodePage(name)) << name;

  EXPECT_EQ("ISO-8859-15", CodePageName(CodePage::kIso8859_15));
  EXPECT_EQ("CP1250, CP1251, CP1252, CP1253, CP1254, CP1257, ISO-8859-1, ISO-8859-2, ISO-8859-15",
            CodePageNames());
  // The same folding applies, so case and the dash make no difference, but the digit must be
  // there.
  for (const char* name : {"UTF-8", "utf8", "Utf-8"}) EXPECT_TRUE(IsUtf8Name(name)) << name;
  for (const char* name : {"UTF-16", "UTF-7", "UTF", ""}) EXPECT_FALSE(IsUtf8Name(name)) << name;
}

}  // namespace
}  // namespace lmk
