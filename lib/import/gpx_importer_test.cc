/*
 * Writes small GPX documents to a temporary file, imports them and compares the return value, the
 * messages and the entries of the record table with what is expected. Most tests go through one
 * helper that runs the whole importer and hands back plain strings. The entity expansion test
 * first drives the XML parser directly, since only there can memory and delivered text be
 * measured, and then repeats the input through the importer. Expected messages are matched to the
 * byte, line numbers included, so the line breaks inside the XML strings matter.
 */
#include "lib/import/gpx_importer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "lib/import/xml_reader.h"
#include "tests/support/table_fixture.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::Le32;

// Messages are joined with nothing between them, as each brings its own line break. The entries
// are worth comparing only when ok is true: a failed import may have stopped anywhere.
struct Imported {
  bool ok;
  std::string output;
  std::string entries;
};

// The file, the points and the pool end with this call, so the result holds copies as strings. A
// file that can't be opened marks the test as failed but does not stop it.
Imported Import(const std::string& xml, const ImportOptions& options = {}) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "in.gpx", xml);
  FileReader input;
  EXPECT_TRUE(input.Open(dir / "in.gpx"));
  ImportedPoints points;
  WorkerPool pool(2);
  std::string output;
  bool ok = ImportGpx("in.gpx", &input, options, &points, pool, [&](std::string_view line) { output += line; });
  return {ok, output, test::CategoryEntries(*points.table)};
}

const char kGpx11[] = "<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">";
const char kGpx10[] = "<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\">";

TEST(GpxImporter, WaypointsAndTheirStrings) {
  struct Case {
    const char* what;
    std::string xml;
    std::string entries;
  } cases[] = {
      {"1.1: desc before cmt, the first link's href, metadata and children of other elements ignored",
       std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + kGpx11 +
           "<metadata><name>File</name><link href=\"http://file\"/></metadata>"
           "<wpt lat=\"52.25\" lon=\"4.5\"><ele>3</ele><name>Dom</name><cmt>c</cmt><desc>d</desc>"
           "<link href=\"http://a\"><text>A</text></link><link href=\"http://b\"/>"
           "<extensions><x:name xmlns:x=\"urn:x\">not this</x:name></extensions></wpt>"
           "<wpt lat=\"-1\" lon=\"-2\"><cmt>only a comment</cmt></wpt></gpx>",
       test::CategoryEntry(450000, 5225000, "Dom", "d", "http://a") + test::CategoryEntry(-200000, -100000, "", "only a comment")},
      {"1.0: url is the third string",
       std::string(kGpx10) + "<wpt lat=\"1\" lon=\"2\"><name>N</name><desc>D</desc><url>http://u</url>"
                             "<urlname>U</urlname></wpt></gpx>",
       test::CategoryEntry(200000, 100000, "N", "D", "http://u")},
      {"a prefixed namespace",
       "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\">"
       "<g:wpt lat=\"1\" lon=\"2\"><g:name>P</g:name><g:desc>Q</g:desc></g:wpt></g:gpx>",
       test::CategoryEntry(200000, 100000, "P", "Q")},
      {"entities, character references and CDATA; text trimmed; an empty desc gives way to cmt",
       std::string(kGpx11) + "<wpt lat=\" 1 \" lon=\"2\"><name>\n  A &amp; B &#233;&#x20AC; \t</name>"
                             "<desc>  </desc><cmt><![CDATA[ <b>x</b> & y ]]></cmt></wpt></gpx>",
       test::CategoryEntry(200000, 100000, "A & B \xE9\x80", "<b>x</b> & y")},
      {"an external entity is never read",
       std::string("<!DOCTYPE gpx [<!ENTITY secret SYSTEM \"file:///etc/hostname\">]>") + kGpx11 +
           "<wpt lat=\"1\" lon=\"2\"><name>[&secret;]</name></wpt></gpx>",
       test::CategoryEntry(200000, 100000, "[]")},
      {"sexagesimal coordinates as POI text has them; line breaks in a string become spaces (XML reads CR LF as LF)",
       std::string(kGpx11) +
           "<wpt lat=\"52:30:00\" lon=\"-4:30:00\"><name>a\nb</name><desc>c\r\nd\te</desc></wpt></gpx>",
       test::CategoryEntry(-450000, 5250000, "a b", "c d e")},
  };
  // A failed import ends the test with its messages shown, as its entries would say nothing about
  // the strings.
  for (const Case& c : cases) {
    Imported r = Import(c.xml);
    ASSERT_TRUE(r.ok) << c.what << "\n" << r.output;
    EXPECT_EQ(c.entries, r.entries) << c.what;
  }
}

// Numbers count each wpt, good or bad, but not the routes and tracks between them: the six here
// are 1 to 6, of which 2 to 5 are skipped. An rtept or trkpt is no wpt and gives neither a point
// nor a message. The empty rte counts like the full one, hence 2 routes and 1 track.
TEST(GpxImporter, BadWaypointsAreSkippedRoutesAndTracksCounted) {
  Imported r = Import(std::string(kGpx11) +
                      "<wpt lat=\"1\" lon=\"2\"><name>one</name></wpt>"
                      "<rte><name>r</name><rtept lat=\"1\" lon=\"1\"/></rte>"
                      "<wpt lon=\"2\"><name>no lat</name></wpt>"
                      "<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>"
                      "<wpt lat=\"1\"/>"
                      "<wpt lat=\"90\" lon=\"0\"/>"
                      "<wpt lat=\"x\" lon=\"0\"/>"
                      "<rte/>"
                      "<wpt lat=\"3\" lon=\"4\"><name>six</name></wpt></gpx>");
  ASSERT_TRUE(r.ok);
  // Skipped points are reported as they are met; the count and the note follow once the whole file
  // is parsed.
  EXPECT_EQ(
      "Skipping point 2: no latitude\n"
      "Skipping point 3: no longitude\n"
      "Skipping point 4: invalid coordinates\n"
      "Skipping point 5: invalid coordinates\n"
      "2 locations successfully read\n"
      "Note: 3 items without a point left out (2 route, 1 track)\n",
      r.output);
  EXPECT_EQ(test::CategoryEntry(200000, 100000, "one") + test::CategoryEntry(400000, 300000, "six"), r.entries);
}

// The file's own declaration, or the encoding the user names over it.
TEST(GpxImporter, EncodingsOfTheInput) {
  // The name is the raw bytes 0x80 and 0xE8, so the same body reads differently under each
  // encoding: 0xE8 is è in CP1252 and ISO-8859-1, but č in CP1250 and ISO-8859-2. The result is
  // then written in the overlay's encoding, with a question mark for a character it lacks.
  const std::string body = std::string(kGpx11) + "<wpt lat=\"1\" lon=\"2\"><name>\x80 \xE8</name></wpt></gpx>";
  ImportOptions cp1250;
  cp1250.input = TextEncoding{false, CodePage::kCp1250};
  cp1250.overlay = TextEncoding{false, CodePage::kCp1250};
  struct Case {
    std::string xml;
    ImportOptions options;
    std::string name;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body, {}, "\x80 \xE8"},
      {"<?xml version=\"1.0\" encoding=\"CP1252\"?>" + body, {}, "\x80 \xE8"},
      // ISO-8859-1's 0x80 is the control character U+0080, which CP1252
      // lacks (its 0x80 is the euro sign).
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body, {}, "? \xE8"},
      {"<?xml version=\"1.0\" encoding=\"latin1\"?>" + body, {}, "? \xE8"},
      // Read as CP1250: the euro sign and c with caron, which CP1250 keeps.
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body, cp1250, "\x80 \xE8"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>" + body, ImportOptions{std::nullopt, cp1250.overlay, {}},
       "? \xE8"},
  };
  for (const Case& c : cases) {
    Imported r = Import(c.xml, c.options);
    ASSERT_TRUE(r.ok) << c.xml << "\n" << r.output;
    EXPECT_EQ(test::CategoryEntry(200000, 100000, c.name), r.entries) << c.xml;
  }
  // Without a declaration the bytes are UTF-8, and these are not: the
  // parse stops.
  Imported r = Import(body);
  // 0x80 can only continue a UTF-8 character, not begin one, so the parser stops at the first byte
  // of the name.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ("Error, not well-formed (invalid token) at line 1\n", r.output);
}

TEST(GpxImporter, XmlThatIsNotWellFormedStopsTheImport) {
  struct Case {
    std::string xml;
    std::string output;
  } cases[] = {
      {std::string(kGpx11) + "\n<wpt lat=\"1\" lon=\"2\"><name>cut he", "Error, no element found at line 2\n"},
      {std::string(kGpx11) + "\n<wpt lat=\"1\" lon=\"2\"><na", "Error, unclosed token at line 2\n"},
      {std::string(kGpx11) + "\n<wpt lat=\"1\" lon=\"2\">\n</gpx>", "Error, mismatched tag at line 3\n"},
      {std::string(kGpx11) + "<wpt lat=\"1\" lon=\"2\"><name>&nbsp;</name></wpt></gpx>",
       "Error, undefined entity at line 1\n"},
      {"", "Error, no element found at line 1\n"},
  };
  // Comparing the whole output also shows that no count line follows the error, since the importer
  // returns before it finishes the collector.
  for (const Case& c : cases) {
    Imported r = Import(c.xml);
    EXPECT_FALSE(r.ok) << c.xml;
    EXPECT_EQ(c.output, r.output) << c.xml;
  }
}

// Ten levels of ten references: 10^10 copies of "lol" if it were expanded.
std::string BillionLaughs() {
  std::string dtd = "<!DOCTYPE gpx [\n<!ENTITY lol0 \"lol\">\n";
  for (int i = 1; i <= 10; ++i) {
    dtd += "<!ENTITY lol" + std::to_string(i) + " \"";
    // Each level is ten references to the one before: lol1 stands for 30 bytes of text, lol2 for
    // 300.
    for (int k = 0; k < 10; ++k) dtd += "&lol" + std::to_string(i - 1) + ";";
    dtd += "\">\n";
  }
  return "<?xml version=\"1.0\"?>\n" + dtd + "]>\n" + kGpx11 +
         "<wpt lat=\"1\" lon=\"2\"><name>&lol10;</name></wpt></gpx>";
}

TEST(GpxImporter, EntitiesThatExplodeAreRefusedQuicklyInLittleMemory) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "laughs.gpx", BillionLaughs());
  FileReader input;
  ASSERT_TRUE(input.Open(dir / "laughs.gpx"));
  // Counts the text and keeps none of it, so the test itself adds no memory that grows with the
  // expansion.
  struct Collect : XmlHandler {
    std::size_t text = 0;
    void Start(std::string_view, const char**) override {}
    void End(std::string_view) override {}
    void Text(std::string_view t) override { text += t.size(); }
  } handler;
  std::string output;
  XmlParseStats stats;
  auto start = std::chrono::steady_clock::now();
  bool ok = ParseXml("laughs.gpx", &input, std::nullopt, &handler,
                     [&](std::string_view line) { output += line; }, &stats);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(ok);
  EXPECT_EQ("Error, limit on input amplification factor (from DTD and entities) breached at line 15\n", output);
  // A wide limit that a slow machine can meet, yet far too short for expanding the 30 GB in full.
  EXPECT_LT(seconds, 5.0);
  // Expat's own memory stays small, and far less than the 8 MB of text
  // after which the expansion is measured reach the handler.
  EXPECT_LT(stats.peakBytes, std::size_t{1} << 20) << stats.peakBytes;
  EXPECT_LT(handler.text, std::size_t{9} << 20);

  // The importer too.
  Imported r = Import(BillionLaughs());
  // The inputs have different names here and above, so equal output also shows that the message
  // does not contain the name.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(output, r.output);
}

}  // namespace
}  // namespace lmk
