/*
 * Checks how the first bytes of a file settle whether it keeps the kind it was named as. A table
 * of document heads goes through ConfirmKind, each row with the kind expected back; a second test
 * calls the name and attribute helpers directly, with no parser.
 */
#include "lib/import/xml_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/import/input_kind.h"

namespace lmk {
namespace {

// Puts the little-endian byte order mark first and a zero byte after each character, so "<"
// becomes 3C 00. This is right only for characters below 0x80.
std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// A .gpx or .kml is that kind only when it is XML with the kind's root.
TEST(XmlKind, TheRootElementConfirmsGpxAndKml) {
  // A byte order mark, declaration, comment, processing instruction and document type all stand
  // before the root, and have to be passed over to reach it.
  const std::string prolog =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n"
      "<?xml-stylesheet href=\"s.xsl\"?>\n<!DOCTYPE gpx [ <!ENTITY e \"x\"> ]>\n";
  struct Case {
    InputKind named;
    std::string head;
    InputKind kind;
  } cases[] = {
      {InputKind::kGpx, "<gpx version=\"1.1\">", InputKind::kGpx},
      {InputKind::kGpx, prolog + "<gpx version=\"1.1\"><wpt", InputKind::kGpx},
      {InputKind::kGpx, "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"/>", InputKind::kGpx},
      {InputKind::kGpx, Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><gpx>"), InputKind::kGpx},
      {InputKind::kGpx, "<?xml version=\"1.0\" encoding=\"windows-1252\"?><gpx>", InputKind::kGpx},
      {InputKind::kKml, "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>", InputKind::kKml},
      // Not the kind's root, or no XML at all: POI text.
      {InputKind::kGpx, "<kml>", InputKind::kPoiText},
      {InputKind::kKml, "<gpx>", InputKind::kPoiText},
      {InputKind::kGpx, "<gpxfile>", InputKind::kPoiText},
      {InputKind::kGpx, "4.5 52.1 \"gpx\"\n", InputKind::kPoiText},
      {InputKind::kGpx, "", InputKind::kPoiText},
      {InputKind::kGpx, "<?xml version=\"1.0\"?><gpx", InputKind::kPoiText},  // the head ends inside the tag
      {InputKind::kGpx, "<!-- <gpx> -->", InputKind::kPoiText},
      {InputKind::kGpx, "junk <gpx>", InputKind::kPoiText},
      {InputKind::kGpx, "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><gpx>", InputKind::kPoiText},
  };
  for (const Case& c : cases) {
    // The head is printed on failure, since every row fails at this same line.
    EXPECT_EQ(c.kind, ConfirmKind(c.named, c.head, {})) << c.head;
  }
}

TEST(XmlKind, LocalNamesAndAttributes) {
  EXPECT_EQ("wpt", XmlLocalName("gpx:wpt"));
  EXPECT_EQ("wpt", XmlLocalName("wpt"));
  // The null pointer ends the list: the search for "ele" below stops there.
  const char* attributes[] = {"lat", "1", "x:lon", "2", nullptr};
  EXPECT_EQ("1", XmlAttribute(attributes, "lat"));
  EXPECT_EQ("2", XmlAttribute(attributes, "lon"));
  EXPECT_FALSE(XmlAttribute(attributes, "ele"));
}

}  // namespace
}  // namespace lmk
