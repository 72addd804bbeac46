// The ENCODING open option: the names it takes and refuses, and the strings
// of a point decoded in the code page it names.
#include "gdal/string_recoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gdal/ogr_test_support.h"
#include "gtest/gtest.h"
#include "tests/support/test_support.h"

namespace lmk::ogr::test {
namespace {

// An overlay of one point record at the top level, named `name`.
std::string OnePoint(const std::string& name) {
  std::string record(1, '\x02');
  record += lmk::test::Le32(static_cast<std::int32_t>(13 + name.size() + 1));
  record += lmk::test::Le32(100);
  record += lmk::test::Le32(50);
  record += name;
  record.push_back('\0');
  return record;
}

// The name of the one point of an overlay whose name holds `bytes`, read
// with ENCODING=`encoding`; the option's failure message instead when the
// driver refuses it.
std::string NameRead(const std::string& bytes, const std::string& encoding, bool* opened) {
  UseDriver();
  MemoryFile file("encoded.lmk", OnePoint(bytes));
  Messages messages;
  std::unique_ptr<GDALDataset> dataset(OpenOverlay(file.path(), {"ENCODING=" + encoding}));
  *opened = dataset != nullptr;
  if (!dataset) return messages.Of(CE_Failure);
  std::vector<LayerPoint> points = ReadPoints(dataset->GetLayer(0));
  EXPECT_EQ(points.size(), 1u);
  return points.empty() ? "" : points[0].name;
}

TEST(StringRecoder, EncodingOptionTakesTheOverlayPagesByAnyOfTheirNames) {
  struct Case {
    const char* encoding;
    std::string bytes, utf8;
  };
  const Case cases[] = {
      {"CP1252", "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},
      {"windows-1252", "\x80", "\xE2\x82\xAC"},
      {"cp1252", "\x81\x8D", "\xC2\x81\xC2\x8D"},  // undefined: the character of the byte
      {"CP1250", "\x8A\xE8\xB9", "\xC5\xA0\xC4\x8D\xC4\x85"},      // Š č ą
      {"windows1250", "\x98", "\xC2\x98"},                        // undefined in CP1250
      {"CP1251", "\xC0\xFF", "\xD0\x90\xD1\x8F"},                 // А я
      {"cp1253", "\xC1", "\xCE\x91"},                             // Α
      {"CP1254", "\xF0", "\xC4\x9F"},                             // ğ
      {"CP1257", "\xE8", "\xC4\x8D"},                             // č
      {"ISO-8859-1", "\xA4\x85", "\xC2\xA4\xC2\x85"},             // ¤, a C1 control
      {"latin1", "\xE9", "\xC3\xA9"},
      {"iso8859-2", "\xB1", "\xC4\x85"},                          // ą
      {"ISO-8859-15", "\xA4", "\xE2\x82\xAC"},                    // €
      {"Latin-9", "\xBD", "\xC5\x93"},                            // œ
      {"UTF-8", "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"utf8", "\xE9 \xC3\xA9", "\xC3\xA9 \xC3\xA9"},              // not UTF-8: read as CP1252
      {"UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},                   // an overlong form is not UTF-8
      {"auto", "\xC3\xA9\x96", "\xC3\x83\xC2\xA9\xE2\x80\x93"},  // not UTF-8 as a whole: CP1252
      {"auto", "\xE9", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    bool opened = false;
    EXPECT_EQ(c.utf8, NameRead(c.bytes, c.encoding, &opened)) << c.encoding;
    EXPECT_TRUE(opened) << c.encoding;
  }
}

// Names that iconv knows but that name no 8-bit page of an overlay, 7-bit
// ones among them, and names nobody knows: one line that says which are
// taken.
TEST(StringRecoder, EncodingOptionRefusesEveryOtherName) {
  for (const char* encoding : {"ISO-2022-JP", "UTF-7", "UTF-16", "UTF-32", "KOI8-R", "CP437", "ASCII",
                               "ISO-8859-5", "nonsense"}) {
    bool opened = true;
    const std::string message = NameRead("\xE9", encoding, &opened);
    EXPECT_FALSE(opened) << encoding;
    EXPECT_EQ("ENCODING=" + std::string(encoding) +
                  " is no character set of an overlay: give AUTO, UTF-8 or one of CP1250, CP1251, CP1252, "
                  "CP1253, CP1254, CP1257, ISO-8859-1, ISO-8859-2, ISO-8859-15",
              message);
  }
  StringRecoder recoder;
  std::string problem;
  ASSERT_TRUE(recoder.Set("Windows-1252", &problem));
  EXPECT_EQ("CP1252", recoder.encoding());
  EXPECT_FALSE(recoder.Set("UTF-16", &problem));
}

}  // namespace
}  // namespace lmk::ogr::test
