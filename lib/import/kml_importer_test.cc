/*
 * Checks the KML import from end to end: each test hands XML text to Import, which runs it through
 * a real file and returns the result, the messages and the stored entries for comparison as plain
 * strings. Because whole strings are compared, the order of messages and entries is tested along
 * with their content. The last test calls TextWithoutMarkup directly, without a file.
 */
#include "lib/import/kml_importer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lib/import/xml_text.h"
#include "tests/support/table_fixture.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::Le32;

struct Imported {
  bool ok;
  std::string output;
  std::string entries;
};

// Messages are joined in the order they are sent. The options stay at their defaults, and entries
// are taken from the table even when the import fails.
Imported Import(const std::string& xml) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "in.kml", xml);
  FileReader input;
  EXPECT_TRUE(input.Open(dir / "in.kml"));
  ImportedPoints points;
  WorkerPool pool(2);
  std::string output;
  bool ok = ImportKml("in.kml", &input, {}, &points, pool, [&](std::string_view line) { output += line; });
  return {ok, output, test::CategoryEntries(*points.table)};
}

// Leaves the kml element open for the test to close or cut short. Its one line feed matters to the
// line number expected in an error.
const char kKml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">";

TEST(KmlImporter, PlacemarksInFoldersAndMultiGeometry) {
  Imported r = Import(std::string(kKml) +
                      "<Document><name>Doc</name><Folder><name>F</name><Folder>"
                      "<Placemark><name> Dom </name><address>Domplein 21</address>"
                      "<description><![CDATA[<p>Tower</p><p>of <b>Utrecht</b> &amp; more</p>]]></description>"
                      "<Point><coordinates>\n  5.12,52.09,0\n</coordinates></Point></Placemark>"
                      "</Folder></Folder>"
                      // The strings may follow the geometry; each Point of a
                      // MultiGeometry is a point; its LineString is dropped.
                      "<Placemark><MultiGeometry><LineString><coordinates>1,1 2,2</coordinates></LineString>"
                      "<Point><coordinates>1 , 2</coordinates></Point>"
                      "<MultiGeometry><Point><coordinates>3,4,5</coordinates></Point></MultiGeometry>"
                      "</MultiGeometry><name>Two</name></Placemark>"
                      "<Placemark><name>Line</name><LineString><coordinates>1,1 2,2</coordinates></LineString>"
                      "</Placemark>"
                      "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 1,0 1,1 0,0</coordinates>"
                      "</LinearRing></outerBoundaryIs></Polygon></Placemark>"
                      "<Placemark><name>Nothing</name></Placemark>"
                      "<Placemark><Polygon/></Placemark>"
                      "</Document></kml>");
  ASSERT_TRUE(r.ok) << r.output;
  // The four are "Line", both Polygon placemarks and "Nothing". A LinearRing inside a Polygon adds
  // nothing, as only a placemark's first such geometry is kept, and the LineString of "Two" goes
  // uncounted because that placemark has Points.
  EXPECT_EQ(
      "3 locations successfully read\n"
      "Note: 4 items without a point left out (1 LineString, 2 Polygon, 1 placemark without geometry)\n",
      r.output);
  // Coordinates are stored in units of 1/100000 degree, so 5.12 becomes 512000. Both Points of
  // "Two" carry its name although it comes after them, since points are added only when the
  // placemark ends.
  EXPECT_EQ(test::CategoryEntry(512000, 5209000, "Dom", "Tower of Utrecht & more", "Domplein 21") + test::CategoryEntry(100000, 200000, "Two") +
                test::CategoryEntry(300000, 400000, "Two"),
            r.entries);
}

TEST(KmlImporter, PointsWithoutUsableCoordinatesAreSkipped) {
  Imported r = Import(std::string(kKml) +
                      "<Placemark><name>a</name><Point><coordinates>4.5</coordinates></Point></Placemark>"
                      "<Placemark><name>b</name><Point/></Placemark>"
                      "<Placemark><name>c</name><Point><coordinates>  </coordinates></Point></Placemark>"
                      "<Placemark><name>d</name><Point><coordinates>200,1</coordinates></Point></Placemark>"
                      "<kml:Placemark xmlns:kml=\"http://www.opengis.net/kml/2.2\"><kml:name>e</kml:name>"
                      "<kml:Point><kml:coordinates>-1.5,-2.5</kml:coordinates></kml:Point></kml:Placemark>"
                      "</kml>");
  ASSERT_TRUE(r.ok);
  // A skipped point still uses up its number. "4.5" has no comma and so no latitude; a missing or
  // blank coordinates element leaves both numbers empty, and the longitude is the one reported;
  // 200 is beyond the range of a longitude. The fifth point shows that a namespace prefix does not
  // matter.
  EXPECT_EQ(
      "Skipping point 1: no latitude\n"
      "Skipping point 2: no longitude\n"
      "Skipping point 3: no longitude\n"
      "Skipping point 4: invalid coordinates\n"
      "1 locations successfully read\n",
      r.output);
  EXPECT_EQ(test::CategoryEntry(-150000, -250000, "e"), r.entries);
}

TEST(KmlImporter, CutInTheMiddleStopsTheImport) {
  Imported r = Import(std::string(kKml) + "\n<Placemark><name>a</name><Point><coordinates>1,2</coord");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ("Error, unclosed token at line 3\n", r.output);
}

// Inline tags vanish without a gap while br and p leave a single space. References are decoded
// once, so "&amp;amp;" ends as "&amp;", and unknown names or surrogate numbers stay as written. A
// "<" that no ">" closes is kept as text.
TEST(KmlDescription, MarkupIsRemoved) {
  struct Case {
    std::string_view html, text;
  } cases[] = {
      {"<b>bold</b>face", "boldface"},
      {"one<br>two<br/>three<P>four</P>", "one two three four"},
      {"  spread \n\n over\tlines  ", "spread over lines"},
      {"a < b and c<d", "a < b and c<d"},
      {"x<!-- <b>hidden</b> -->y", "xy"},
      {"&lt;b&gt; &amp;amp; &quot;q&quot; &#233;&#xe9; &nbsp;", "<b> &amp; \"q\" \xC3\xA9\xC3\xA9 \xC2\xA0"},
      {"&unknown; &#xD800; & alone", "&unknown; &#xD800; & alone"},
      {"<a href=\"http://x\">link</a> <img src=\"i.png\">", "link"},
      {"text <unclosed", "text <unclosed"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, TextWithoutMarkup(c.html)) << c.html;
}

}  // namespace
}  // namespace lmk
