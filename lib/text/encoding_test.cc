// Overlay strings to UTF-8 and back: the tables of every page, the readers'
// AUTO rule, and what a page does with characters it lacks.
#include "lmk/encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "lmk/utf8.h"

namespace lmk {
namespace {

constexpr CodePage kPages[] = {CodePage::kCp1250,    CodePage::kCp1251,    CodePage::kCp1252,
                               CodePage::kCp1253,    CodePage::kCp1254,    CodePage::kCp1257,
                               CodePage::kIso8859_1, CodePage::kIso8859_2, CodePage::kIso8859_15};

TEST(Utf8, WellFormedOnly) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"Caf\xC3\xA9", true},            // é
      {"\xE2\x82\xAC", true},           // €
      {"\xED\x9F\xBF", true},           // U+D7FF, below the surrogates
      {"\xEE\x80\x80", true},           // U+E000, above them
      {"\xEF\xBF\xBF", true},           // U+FFFF
      {"\xF0\x90\x80\x80", true},       // U+10000, the first four-byte form
      {"\xF0\x9F\x97\xBA", true},       // a map
      {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
      {"Caf\xE9", false},               // CP1252 é
      {"\xC3", false},                  // cut short
      {"\xE2\x82", false},              // cut short
      {"\xC0\xAF", false},              // overlong "/"
      {"\xC1\xBF", false},              // overlong two-byte form
      {"\xE0\x80\xAF", false},          // overlong "/" in three bytes
      {"\xE0\x9F\xBF", false},          // overlong three-byte form
      {"\xF0\x80\x80\xAF", false},      // overlong "/" in four bytes
      {"\xF0\x8F\xBF\xBF", false},      // overlong four-byte form
      {"\xED\xA0\x80", false},          // the first surrogate
      {"\xED\xBF\xBF", false},          // the last surrogate
      {"\xED\xA0\xBD\xED\xB7\xBA", false},  // a surrogate pair, CESU-8
      {"\xF4\x90\x80\x80", false},      // above U+10FFFF
      {"\xF5\x80\x80\x80", false},      // no such lead byte
      {"\xFF", false},
      {"\x80", false},                  // a lone continuation byte
      {"\xE2\x28\xA1", false},          // bad continuation
      {"\xE2\x82\xAC\xE2\x82", false},  // a good sequence, then a cut one
  };
  for (const Case& c : cases) EXPECT_EQ(c.valid, IsValidUtf8(c.bytes)) << c.bytes;
}

TEST(Encoding, EveryPageRoundTripsEveryByte) {
  for (CodePage page : kPages) {
    // All bytes in one string as well: no neighbour joins another.
    std::string all;
    for (int b = 255; b > 0; --b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(all, EncodeCodePage(DecodeCodePage(all, page), page).bytes) << CodePageName(page);
    for (int b = 1; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::string utf8 = DecodeCodePage(byte, page);
      ASSERT_TRUE(IsValidUtf8(utf8)) << CodePageName(page) << " " << b;
      const RecodedString back = EncodeCodePage(utf8, page);
      EXPECT_EQ(byte, back.bytes) << CodePageName(page) << " " << b;
      EXPECT_FALSE(back.changed) << CodePageName(page) << " " << b;
      EXPECT_EQ(0u, back.nonUtf8Bytes);
    }
  }
}

TEST(Encoding, NamedPagesDecodeByTheirTables) {
  struct Case {
    CodePage page;
    std::string bytes, utf8;
  };
  const Case cases[] = {
      {CodePage::kCp1252, "Caf\xE9 \x80 \x96", "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x93"},
      // Undefined bytes are the character of their value.
      {CodePage::kCp1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {CodePage::kCp1250, "\x8A\xE8\xB9", "\xC5\xA0\xC4\x8D\xC4\x85"},  // Š č ą
      {CodePage::kCp1250, "\x98", "\xC2\x98"},                          // undefined
      {CodePage::kCp1251, "\xC0\xFF", "\xD0\x90\xD1\x8F"},              // А я
      {CodePage::kCp1253, "\xC1\xAA", "\xCE\x91\xC2\xAA"},              // Α, 0xAA undefined
      {CodePage::kCp1254, "\xF0\xFD", "\xC4\x9F\xC4\xB1"},              // ğ ı
      {CodePage::kCp1257, "\xE8", "\xC4\x8D"},                          // č
      {CodePage::kIso8859_1, "\xA4\x85", "\xC2\xA4\xC2\x85"},           // ¤, a C1 control
      {CodePage::kIso8859_2, "\xB1", "\xC4\x85"},                       // ą
      {CodePage::kIso8859_15, "\xA4\xBD", "\xE2\x82\xAC\xC5\x93"},      // € œ
  };
  for (const Case& c : cases) EXPECT_EQ(c.utf8, DecodeCodePage(c.bytes, c.page)) << CodePageName(c.page);
}

TEST(Encoding, AutoTakesValidUtf8AboveAsciiAsUtf8AndAllElseAsCp1252) {
  struct Case {
    std::string bytes, utf8;
  };
  const Case cases[] = {
      {"", ""},
      {"Dom Tower", "Dom Tower"},
      {"Caf\xC3\xA9 \xE2\x80\x93", "Caf\xC3\xA9 \xE2\x80\x93"},
      {"Caf\xE9 \x96", "Caf\xC3\xA9 \xE2\x80\x93"},
      // One byte that is not UTF-8 makes the whole string CP1252.
      {"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
      {"\x81", "\xC2\x81"},
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                  // overlong: À¯
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // surrogate: í, no-break space, €
  };
  for (const Case& c : cases) EXPECT_EQ(c.utf8, DecodeAuto(c.bytes)) << c.bytes;
}

TEST(Encoding, Utf8KeepsValidSequencesAndReadsOtherBytesAsCp1252) {
  struct Case {
    std::string bytes, utf8;
    std::size_t nonUtf8;
  };
  const Case cases[] = {
      {"Z\xC3\xBCrich", "Z\xC3\xBCrich", 0},
      {"\xC3\xA9\xE9", "\xC3\xA9\xC3\xA9", 1},
      {"\xC0\xAF", "\xC3\x80\xC2\xAF", 2},
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", 3},
      {"\xE2\x82\xAC\xE2\x82", "\xE2\x82\xAC\xC3\xA2\xE2\x80\x9A", 2},
  };
  for (const Case& c : cases) {
    const RecodedString read = DecodeUtf8(c.bytes);
    EXPECT_EQ(c.utf8, read.bytes) << c.bytes;
    EXPECT_EQ(c.nonUtf8, read.nonUtf8Bytes) << c.bytes;
    EXPECT_FALSE(read.changed);
  }
}

TEST(Encoding, PagesKeepWhatTheyHaveAndFallBackForTheRest) {
  struct Case {
    std::string text;
    CodePage page;
    std::string bytes;
    bool changed;
    std::size_t nonUtf8;
  };
  const Case cases[] = {
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA", CodePage::kCp1250, "\xA3\xF3\x64\x9F", false, 0},  // Łódź kept
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA", CodePage::kCp1252, "L\xF3\x64z", true, 0},        // ó is CP1252's
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA", CodePage::kCp1251, "Lodz", true, 0},
      {"Z\xC3\xBCrich", CodePage::kCp1252, "Z\xFCrich", false, 0},
      {"\xE5\x8C\x97\xE4\xBA\xAC", CodePage::kCp1252, "??", true, 0},  // 北京
      {"\xEC\x84\x9C\xEC\x9A\xB8", CodePage::kCp1252, "??", true, 0},  // 서울: no Latin base
      {"Stra\xC3\x9F\x65", CodePage::kCp1252, "Stra\xDF\x65", false, 0},
      {"Stra\xC3\x9F\x65", CodePage::kCp1251, "Strasse", true, 0},
      {"\xC5\x92uvre", CodePage::kIso8859_1, "OEuvre", true, 0},
      {"\xC5\x92uvre", CodePage::kIso8859_15, "\xBCuvre", false, 0},
      {"\xC3\x86\xC3\x98\xC3\x9E\xC3\xB0", CodePage::kIso8859_2, "AEOTHd", true, 0},  // ÆØÞð
      {"\xC4\xA6\xC4\xB1\xC5\xA6\xC5\x8A", CodePage::kCp1252, "HiTN", true, 0},       // Ħ ı Ŧ Ŋ
      {"\xC4\xB1", CodePage::kCp1254, "\xFD", false, 0},                              // ı is CP1254's
      {"\xC7\xBE", CodePage::kCp1252, "\xD8", true, 0},  // Ǿ: Ø, which CP1252 has
      {"\xC7\xBE", CodePage::kCp1250, "O", true, 0},     // and O where Ø is missing too
      {"\xE1\xBC\x80", CodePage::kCp1253, "\xE1", true, 0},  // ἀ: α
      {"\xE1\xBC\x80", CodePage::kCp1252, "?", true, 0},     // no Greek in CP1252
      {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", CodePage::kCp1252, "?????", true, 0},
      {"\xEF\xAC\x81sh", CodePage::kCp1252, "fish", true, 0},  // the ligature ﬁ
      // Typographic punctuation where the page has it, ASCII where not.
      {"\xE2\x80\x9CQ\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\xA6", CodePage::kCp1252, "\x93Q\x94 \x96 \x85", false, 0},
      {"\xE2\x80\x9CQ\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\xA6", CodePage::kIso8859_2, "\"Q\" - ...", true, 0},
      {"\xE2\x80\x98q\xE2\x80\x99\xE2\x80\x94\xE2\x80\xAF", CodePage::kIso8859_1, "'q'- ", true, 0},
      {"\xC2\x81", CodePage::kCp1252, "\x81", false, 0},  // U+0081 is CP1252's 0x81
      // Bytes that are not UTF-8 are CP1252 characters.
      {"Caf\xE9", CodePage::kCp1252, "Caf\xE9", false, 1},
      {"\x9C", CodePage::kCp1250, "oe", true, 1},     // CP1252's œ, not in CP1250
      {"\xC0\xAF", CodePage::kCp1252, "\xC0\xAF", false, 2},
      {"\xF0\x9F\x97\xBA", CodePage::kIso8859_15, "?", true, 0},  // one "?" per character
      // Decomposed letters are put together first.
      {"Zu\xCC\x88rich", CodePage::kCp1252, "Z\xFCrich", false, 0},
      {"Lo\xCC\x81" "dz\xCC\x81", CodePage::kCp1250, "L\xF3\x64\x9F", false, 0},
      {"Lo\xCC\x81" "dz\xCC\x81", CodePage::kCp1252, "L\xF3\x64z", true, 0},
      {"u\xCC\x88\xCC\x84", CodePage::kCp1252, "u", true, 0},       // ǖ, which CP1252 lacks
      {"\xCE\xB9\xCC\x88\xCC\x81", CodePage::kCp1253, "\xC0", false, 0},  // ΐ in two steps
      {"e\xCC\xA3", CodePage::kCp1252, "e", true, 0},            // a mark nothing composes with
      {"\xE5\x8C\x97\xCC\x81", CodePage::kCp1252, "?", true, 0},   // the mark goes with its character
  };
  for (const Case& c : cases) {
    const RecodedString encoded = EncodeCodePage(c.text, c.page);
    EXPECT_EQ(c.bytes, encoded.bytes) << c.text << " in " << CodePageName(c.page);
    EXPECT_EQ(c.changed, encoded.changed) << c.text << " in " << CodePageName(c.page);
    EXPECT_EQ(c.nonUtf8, encoded.nonUtf8Bytes) << c.text << " in " << CodePageName(c.page);
  }
}

}  // namespace
}  // namespace lmk
