// LmkBuild on the kinds of list people have: CSV, GeoJSON, GPX and KML
// beside POI text, each confirmed by its first bytes; the same points in
// every kind give one overlay; several kinds in one run; the encodings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/platform/platform.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

// Runs the LmkBuild program on generated and hand-written inputs and checks its exit status, its
// printed text and the bytes of its overlays. A test writes its inputs into the fixture's
// directory, starts the program on them by bare file name, then reads the results back from the
// same directory. MakeFiveLists renders one set of points as five texts; the overlay built from
// the POI text is the reference the other four must match byte for byte. The other tests use a few
// short lines each and compare mostly messages, so a change of wording in the program shows up
// here.
class InputKinds : public ::testing::Test {
 protected:
  ProcessResult Build(const std::vector<std::string>& args) { return RunProcess(LmkBuildPath(), args, dir_.path()); }
  // Keeps standard error in `errors`, apart from `output`, so that a test can compare each of them
  // exactly.
  ProcessResult BuildSplit(const std::vector<std::string>& args) {
    return RunProcessSplit(LmkBuildPath(), args, dir_.path());
  }
  void Write(const std::string& name, const std::string& bytes) { WriteFileBytes(dir_ / name, bytes); }
  std::string Read(const std::string& name) const { return ReadFileBytes(dir_ / name); }
  std::vector<std::string> Names() const { return ListNames(dir_.path()); }
  std::string Banner() const { return LmkBuildPath() + " version 1.1\n"; }
  // The exact start of the output for a run with one input, up to the list of outputs. Callers
  // append the lines they expect next, or compare only this many characters.
  std::string Head(const std::string& input, const std::string& kind, const std::string& base) const {
    return Banner() + "INPUT:\n\t1) \"" + input + "\"  (" + kind + " file)\nOUTPUT:\n\t1) \"" + base +
           ".lmk\"\n\t2) \"" + base + ".bmp\"\n";
  }

  // gtest makes a new fixture object for each test, so tests can reuse file names without meeting
  // each other's files.
  TempDir dir_;
};

// The text of a coordinate with `decimals` decimals of `micro`, a value in
// units of 1e-9 degree.
std::string Degrees(long long nano, int decimals) {
  const bool negative = nano < 0;
  // The sign is taken off first, as a value between -1 and 0 degrees has a whole part of 0 that
  // could not carry it.
  unsigned long long v = static_cast<unsigned long long>(negative ? -nano : nano);
  std::string frac = std::to_string(v % 1000000000ULL);
  // Zeros lost by to_string are put back: -1500000 gives "1500000", padded to "001500000", and
  // with 6 decimals the result is "-0.001500".
  frac = std::string(9 - frac.size(), '0') + frac;
  // Further decimals are cut off, not rounded, so lists that are given the same `decimals` hold
  // the same digits.
  return (negative ? "-" : "") + std::to_string(v / 1000000000ULL) + "." + frac.substr(0, static_cast<std::size_t>(decimals));
}

std::string Xml(const std::string& s) {
  std::string out;
  for (char c : s) {
    // One pass over the input, so the ampersand of an entity just written is not escaped again. An
    // apostrophe passes through, which is valid in element text, the only place this is used.
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// 10,000 points, their coordinates with 6 to 9 decimals, among them exact
// halves of the stored unit; names with letters beyond ASCII, a comma, a
// semicolon, quotes of one kind; a description; as five kinds of list.
struct FiveLists {
  std::string asc, csv, geojson, gpx, kml;
};

FiveLists MakeFiveLists() {
  // The order matters: point i takes name i % 8, and the test below looks for names together with
  // their numbers and counts those that do not fit CP1252.
  static const char* const kNames[] = {"Zürich", "Łódź Fabryczna", "São Paulo; centro", "Café \"Rex\"",
                                       "O'Brien's", "北京", "Ålesund, Havn", "Plain"};
  FiveLists f;
  f.csv = "lat;lon;name;description\r\n";
  f.geojson = "{\"type\": \"FeatureCollection\", \"features\": [\n";
  f.gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"t\" "
          "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  f.kml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
          "<Folder><Folder>\n";
  unsigned long long seed = 7;
  // A fixed seed makes the same points in every run. The unsigned product wraps by definition, and
  // the shift drops the low bits, which are the weakest in a generator of this form.
  auto next = [&seed] { return (seed = seed * 6364136223846793005ULL + 1442695040888963407ULL) >> 33; };
  for (int i = 0; i < 10000; ++i) {
    const int decimals = 6 + static_cast<int>(next() % 4);
    long long lon = static_cast<long long>(next() % 359000000000ULL) - 179500000000LL;
    long long lat = static_cast<long long>(next() % 179000000000ULL) - 89500000000LL;
    // The stored unit is 10000 here, so 5000 is its half: -178123456789 becomes -178123450000,
    // then -178123445000, written as -178.123445. At least 6 decimals are kept, so the final 5
    // survives the cut in Degrees.
    if (i % 5 == 0) lon = lon / 10000 * 10000 + 5000;  // an exact half of the fifth decimal
    const std::string x = Degrees(lon, decimals), y = Degrees(lat, decimals);
    const std::string name = std::string(kNames[i % 8]) + " " + std::to_string(i);
    // Every third description is empty. Each kind says so in its own way: empty quotes, an empty
    // last field, an empty JSON string, no desc element, or an empty CDATA section.
    const std::string desc = i % 3 ? "country " + std::to_string(i % 200) : "";
    // No name holds both kinds of quote, so the other kind can enclose it without any escape.
    const char q = name.find('"') != std::string::npos ? '\'' : '"';
    f.asc += x + ", " + y + ", " + q + name + q + ", \"" + desc + "\"\n";
    std::string quotedName = name;
    // Only the separator and the quote force quoting; a comma does not, as the fields are split at
    // semicolons. Café "Rex" 3 is written as "Café ""Rex"" 3".
    if (name.find_first_of(";\"") != std::string::npos) {
      quotedName = "\"";
      for (char c : name) quotedName += c == '"' ? std::string("\"\"") : std::string(1, c);
      quotedName += "\"";
    }
    std::string cx = x, cy = y;
    // Decimal commas, which the semicolon separator leaves room for. This list also puts latitude
    // first, unlike the POI text, so the columns have to be found by their header.
    cx[cx.find('.')] = ',';
    cy[cy.find('.')] = ',';
    f.csv += cy + ";" + cx + ";" + quotedName + ";" + desc + "\r\n";
    std::string jname;
    for (char c : name) jname += c == '"' ? std::string("\\\"") : std::string(1, c);
    // Every seventh longitude with an exponent, the point moved in the text.
    std::string jx = x;
    if (i % 7 == 0) {
      std::string digits = x;
      // With 6 decimals, -178.123445 becomes -178123445e-6: the same value, with no rounding in
      // between.
      digits.erase(digits.find('.'), 1);
      jx = digits + "e-" + std::to_string(decimals);
    }
    // The comma goes before each feature but the first, as JSON allows none after the last. The
    // nested "name" in "tags" is a decoy: taken as the point's name, it would change the overlay.
    f.geojson += std::string(i ? ",\n" : "") + "{\"type\": \"Feature\", \"geometry\": {\"type\": \"Point\", " +
                 "\"coordinates\": [" + jx + ", " + y + "]}, \"properties\": {\"name\": \"" + jname +
                 "\", \"description\": \"" + desc + "\", \"tags\": {\"name\": \"not this\"}}}";
    f.gpx += "<wpt lat=\"" + y + "\" lon=\"" + x + "\"><ele>3</ele><name>" + Xml(name) + "</name>" +
             (desc.empty() ? "" : "<desc>" + Xml(desc) + "</desc>") + "</wpt>\n";
    // KML puts longitude first and takes a third number for the altitude, while GPX above names
    // both coordinates as attributes.
    f.kml += "<Placemark><name>" + Xml(name) + "</name><description><![CDATA[" + desc +
             "]]></description><Point><coordinates>" + x + "," + y + ",0</coordinates></Point></Placemark>\n";
  }
  f.geojson += "\n]}\n";
  f.gpx += "</gpx>\n";
  f.kml += "</Folder></Folder></Document></kml>\n";
  return f;
}

TEST_F(InputKinds, TheSamePointsInEveryKindGiveOneOverlay) {
  const FiveLists f = MakeFiveLists();
  Write("p.asc", f.asc);
  Write("p.csv", f.csv);
  Write("p.geojson", f.geojson);
  Write("p.gpx", f.gpx);
  Write("p.kml", f.kml);
  // Only the POI text needs to be told its encoding; the four other builds run without the option
  // and must still arrive at the same bytes.
  ProcessResult text = Build({"--encoding=UTF-8", "p.asc", "asc"});
  ASSERT_EQ(0, text.status) << text.output;
  EXPECT_NE(std::string::npos, text.output.find("\n10000 locations successfully read\n")) << text.output;
  const std::string expected = Read("asc.lmk");
  struct Case {
    const char* input;
    const char* kind;
    const char* unit;
  } cases[] = {
      {"p.csv", "CSV", "row"}, {"p.geojson", "GeoJSON", "point"}, {"p.gpx", "GPX", "point"}, {"p.kml", "KML", "point"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Each kind gets its own output name, so an overlay left by an earlier build cannot pass for
    // this one.
    ProcessResult r = Build({c.input, std::string("out-") + c.kind});
    ASSERT_EQ(0, r.status) << r.output;
    const std::string head = Head(c.input, c.kind, std::string("out-") + c.kind);
    EXPECT_EQ(head, r.output.substr(0, head.size()));
    EXPECT_NE(std::string::npos, r.output.find("\n10000 locations successfully read\n")) << r.output;
    // "Łódź" and "北京" do not fit CP1252: 2,500 strings changed, in every kind.
    EXPECT_NE(std::string::npos, r.output.find("Note: 2500 strings changed to fit CP1252\n")) << r.output;
    // The first changed name belongs to i = 1: the second point, but row 3 of the CSV, whose
    // header is row 1.
    EXPECT_NE(std::string::npos, r.output.find(std::string("\t") + c.unit + " " +
                                               (c.unit == std::string("row") ? "3" : "2") +
                                               ": \"Łódź Fabryczna 1\" -> \"Lódz Fabryczna 1\"\n"))
        << r.output;
    // A plain comparison inside EXPECT_TRUE keeps a mismatch from printing two whole binary
    // overlays.
    EXPECT_TRUE(Read(std::string("out-") + c.kind + ".lmk") == expected);
  }

  // Back to UTF-8 text: every name that CP1252 holds comes back as it went in.
  ProcessResult dumped = RunProcess(LmkTextPath(), {"--encoding=UTF-8", "out-CSV.lmk", "back.asc"}, dir_.path());
  ASSERT_EQ(0, dumped.status) << dumped.output;
  const std::string back = Read("back.asc");
  for (const char* name : {"\"Zürich 0\"", "\"São Paulo; centro 2\"", "'Café \"Rex\" 3'", "\"O'Brien's 4\"",
                           "\"Ålesund, Havn 6\"", "\"Plain 7\"", "\"Lódz Fabryczna 1\"", "\"?? 5\""}) {
    EXPECT_NE(std::string::npos, back.find(name)) << name;
  }
}

TEST_F(InputKinds, SeveralKindsInOneRunNameTheirInputs) {
  Write("a.asc", "1 2 \"A\"\n");
  // Row 3 has an empty latitude: it is skipped with a message, and the run still ends with status
  // 0.
  Write("b.csv", "name,lat,lon\nB,4,3\nbad,,5\n");
  Write("c.gpx", "<gpx version=\"1.1\"><wpt lat=\"6\" lon=\"5\"><name>C</name></wpt><trk/></gpx>\n");
  Write("all.asc", "1 2 \"A\"\n3 4 \"B\"\n5 6 \"C\"\n");
  ProcessResult r = Build({"-o", "m", "a.asc", "b.csv", "c.gpx"});
  ASSERT_EQ(0, r.status) << r.output;
  EXPECT_EQ(Banner() +
                "INPUT:\n\t1) \"a.asc\"  (ASC file)\n\t2) \"b.csv\"  (CSV file)\n\t3) \"c.gpx\"  (GPX file)\n"
                "OUTPUT:\n\t1) \"m.lmk\"\n\t2) \"m.bmp\"\n"
                "a.asc: 1 locations successfully read\n"
                "b.csv: Skipping row 3: no latitude\n"
                "b.csv: 1 locations successfully read\n"
                "c.gpx: 1 locations successfully read\n"
                "c.gpx: Note: 1 items without a point left out (1 track)\n"
                "Creating file \"m.bmp\"\n",
            r.output);
  ASSERT_EQ(0, Build({"all.asc"}).status);
  // The three inputs are added in the order of the arguments, so one list with the same points in
  // that order gives identical bytes, whatever the output is called.
  EXPECT_EQ(Read("all.lmk"), Read("m.lmk"));
}

// A file whose first bytes are not of the kind its name says is POI text,
// as every such file was before these kinds; one that is but breaks off
// stops the run with nothing written.
TEST_F(InputKinds, KindsAreConfirmedByContentAndBrokenFilesStopTheRun) {
  // Among the cases: a header without coordinate columns leaves a .csv as POI text, an XML file
  // with another root is not GPX, and a byte order mark, a declaration and a comment may come
  // before the KML root.
  struct Confirm {
    const char* name;
    const char* bytes;
    const char* kind;
  } confirms[] = {
      {"text.csv", "1, 2, \"A\"\n", "ASC"},
      {"header.csv", "name,lat,lon\nA,2,1\n", "CSV"},
      {"nocoords.csv", "name,city\nA,B\n", "ASC"},
      {"Upper.CSV", "Name;Latitude;Longitude\nA;2;1\n", "CSV"},
      {"text.json", "1 2 A\n", "ASC"},
      {"point.json", "{\"type\": \"Point\", \"coordinates\": [1, 2]}", "GeoJSON"},
      {"text.gpx", "1 2 A\n", "ASC"},
      {"other.gpx", "<?xml version=\"1.0\"?><kml><Placemark/></kml>", "ASC"},
      {"kml.kml", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<kml/>", "KML"},
  };
  for (const Confirm& c : confirms) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes);
    ProcessResult r = Build({c.name, "out"});
    // Only the reported kind is checked, not the exit status, as some of these inputs hold no
    // point at all.
    EXPECT_NE(std::string::npos, r.output.find(std::string("\"  (") + c.kind + " file)\n")) << r.output;
    // Outputs are removed so that the listing taken after the loop holds the inputs alone.
    RemoveFile(dir_ / "out.lmk");
    RemoveFile(dir_ / "out.bmp");
  }
  const std::vector<std::string> before = Names();
  struct Broken {
    const char* name;
    const char* bytes;
    const char* error;
  } broken[] = {
      {"cut.geojson", "{\"type\": \"FeatureCollection\",\n\"features\": [\n{\"type\": \"Feature\"", " at line 3\n"},
      {"cut.gpx", "<gpx>\n<wpt lat=\"1\" lon=\"2\">\n<name>A", " at line 3\n"},
      {"bad.kml", "<kml>\n<Placemark></Document></kml>\n", " at line 2\n"},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.name);
    Write(b.name, b.bytes);
    ProcessResult r = Build({b.name, "broken"});
    EXPECT_EQ(1, r.status);
    // The search starts before the final newline, so it finds the end of the line before the last:
    // in "a\nError, x\n" it starts at index 9, finds index 1, and the last line begins at 2.
    const std::string last = r.output.substr(r.output.rfind('\n', r.output.size() - 2) + 1);
    EXPECT_EQ(0u, last.find("Error, ")) << r.output;
    EXPECT_NE(std::string::npos, last.find(b.error)) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("locations successfully read")) << r.output;
    // The broken input goes first, so that anything still beyond `before` was left by the run.
    RemoveFile(dir_ / b.name);
    EXPECT_EQ(before, Names());
  }

  // --lat naming a column the header lacks.
  Write("cols.csv", "name,breite,laenge\nA,2,1\n");
  ProcessResult missing = Build({"--lat=lat", "--lon=laenge", "cols.csv", "cols"});
  EXPECT_EQ(1, missing.status);
  // The inputs and outputs are announced before the header is checked, and the error lists the
  // columns that do exist.
  EXPECT_EQ(Head("cols.csv", "CSV", "cols") + "Error, no column lat (found: name, breite, laenge)\n", missing.output);
  EXPECT_FALSE(FileExists(dir_ / "cols.lmk"));
  ProcessResult named = Build({"--lat=breite", "--lon=laenge", "cols.csv", "cols"});
  EXPECT_EQ(0, named.status) << named.output;
}

// UTF-8 POI text built without --encoding keeps its bytes, and standard
// error says how to store the names right; ASCII and --encoding get no
// such line.
TEST_F(InputKinds, Utf8PoiTextGetsAHintOnStandardError) {
  Write("utf8.asc", "1 2 \"Zürich\"\n");
  Write("ascii.asc", "1 2 \"Zurich\"\n");
  // 0xFC is ü in CP1252 and can never occur in UTF-8, so this file must not bring up the hint. The
  // escape ends at the r because r is no hex digit; a letter from a to f there would be read as
  // part of it.
  Write("latin.asc", "1 2 \"Z\xFCrich\"\n");
  ProcessResult hinted = BuildSplit({"utf8.asc"});
  EXPECT_EQ(0, hinted.status);
  EXPECT_EQ("LmkBuild: utf8.asc looks like UTF-8; the device reads CP1252: use --encoding=UTF-8\n", hinted.errors);
  EXPECT_EQ(Head("utf8.asc", "ASC", "utf8") + "1 locations successfully read\nCreating file \"utf8.bmp\"\n",
            hinted.output);
  // The first list spells out its type because the bare inner braces give the compiler nothing to
  // deduce it from. The last run writes to "conv", so utf8.lmk keeps the unconverted bytes for the
  // check at the end.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ascii.asc"}, {"latin.asc"}, {"--encoding=UTF-8", "utf8.asc", "conv"}}) {
    SCOPED_TRACE(args.back());
    ProcessResult quiet = BuildSplit(args);
    EXPECT_EQ(0, quiet.status) << quiet.output;
    EXPECT_EQ("", quiet.errors);
  }
  // Converted, the name is the CP1252 byte; as bytes, the two of UTF-8.
  EXPECT_NE(std::string::npos, Read("conv.lmk").find("Z\xFCrich"));
  EXPECT_NE(std::string::npos, Read("utf8.lmk").find("Z\xC3\xBCrich"));
}

}  // namespace
}  // namespace lmk::test
