#include "info/xml_text.h"

#include <cstdint>
#include <string>

#include "gtest/gtest.h"
#include "info/overlay_picture.h"
#include "info/overlay_summary.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/test_source.h"

namespace lmk {
namespace {

// XML 1.0's Char: tab, LF, CR, U+0020-U+D7FF, U+E000-U+FFFD, U+10000-U+10FFFF.
bool IsXmlChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The first fault that makes `xml` unreadable to an XML 1.0 parser as far as
// characters go: bytes that are not UTF-8, a forbidden character written as
// it is or as a reference. Empty when there is none.
std::string CharacterFault(const std::string& xml) {
  const auto* p = reinterpret_cast<const unsigned char*>(xml.data());
  const std::size_t n = xml.size();
  for (std::size_t i = 0; i < n;) {
    std::uint32_t c = p[i];
    std::size_t more = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 9;
    if (more == 9 || i + more >= n + (more == 0 ? 1 : 0)) return "not UTF-8 at " + std::to_string(i);
    if (more > 0) c &= 0x3F >> more;
    for (std::size_t k = 1; k <= more; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return "not UTF-8 at " + std::to_string(i);
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    if (!IsXmlChar(c)) return "character " + std::to_string(c) + " at " + std::to_string(i);
    if (xml.compare(i, 3, "&#x") == 0) {
      std::size_t end = xml.find(';', i);
      if (end == std::string::npos) return "a reference without its end at " + std::to_string(i);
      std::uint32_t ref = static_cast<std::uint32_t>(std::stoul(xml.substr(i + 3, end - i - 3), nullptr, 16));
      if (!IsXmlChar(ref)) return "reference to " + std::to_string(ref) + " at " + std::to_string(i);
    }
    i += 1 + more;
  }
  return "";
}

std::string Xml(std::string_view text) {
  std::string out;
  AppendXmlText(text, &out);
  return out;
}

TEST(XmlText, ReplacesWhatXmlForbids) {
  struct Case {
    std::string text, xml;
  };
  const Case cases[] = {
      {"a\xEF\xBF\xBF" "b", "a&#xFFFD;b"},              // U+FFFF
      {"\xEF\xBF\xBE", "&#xFFFD;"},                     // U+FFFE
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                 // U+FFFD itself stays
      {"\xEF\xBF\xBF\xC3\xA9", "&#xFFFD;\xC3\xA9"},     // and the rest as it is
      {"\xEF\xB7\x90", "\xEF\xB7\x90"},                 // U+FDD0: XML allows it
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},         // U+10FFFF too
      {std::string("n\0m", 3), "n&#xFFFD;m"},
      {"\x1B\x7F", "&#xFFFD;\x7F"},                     // DEL is allowed
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a lone surrogate: CP1252
      {"\xEF\xBF\xBF\xE9", "\xC3\xAF\xC2\xBF\xC2\xBF\xC3\xA9"},  // not UTF-8: CP1252
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.xml, Xml(c.text)) << c.text;
    EXPECT_EQ("", CharacterFault(Xml(c.text))) << c.text;
  }
}

// Every string of up to two bytes, and every three-byte one that starts the
// last row of the Basic Multilingual Plane, comes out as characters XML
// allows.
TEST(XmlText, EveryShortStringIsWellFormed) {
  for (int a = 0; a < 256; ++a) {
    for (int b = -1; b < 256; ++b) {
      std::string text(1, static_cast<char>(a));
      if (b >= 0) text.push_back(static_cast<char>(b));
      const std::string fault = CharacterFault(Xml(text));
      ASSERT_EQ("", fault) << a << " " << b;
    }
  }
  for (int b = 0; b < 256; ++b) {
    for (int c = 0; c < 256; ++c) {
      const std::string text = {'\xEF', static_cast<char>(b), static_cast<char>(c)};
      ASSERT_EQ("", CharacterFault(Xml(text))) << b << " " << c;
    }
  }
}

// The picture of LmkInfo --svg with such a file name: the title and the
// caption hold it, and both stay well-formed.
TEST(XmlText, PictureOfAFileWhoseNameXmlForbids) {
  const std::string file = test::OnePointFile({test::Point2(100, 50, "A")});
  for (const std::string name : {"x\xEF\xBF\xBF.lmk", "x\x01\x1F.lmk", "x\xFF\xFE.lmk", "x&<\xED\xBF\xBF>.lmk"}) {
    test::TestSource source(file);
    const OverlaySummary summary = SummarizeOverlay(&source, false);
    Error error;
    const std::string svg = DrawOverlay(&source, summary, name, &error);
    ASSERT_FALSE(error) << error.reason;
    ASSERT_NE(std::string::npos, svg.find("<title>")) << name;
    EXPECT_EQ("", CharacterFault(svg)) << name;
    EXPECT_NE(std::string::npos, svg.find("<title>" + Xml(name) + ": 1 point")) << name;
  }
}

}  // namespace
}  // namespace lmk
