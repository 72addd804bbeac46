/*
 * Feeds items to a PointCollector as rows of a table and checks the bytes that reach the imported
 * points and the lines it sends. Collect does the whole run: it adds the items in order, reports
 * the kinds left out, finishes, and only then reads the table. Expected coordinates are in units
 * of 1e-5 degree. The tests cover the reading of coordinates, the reasons for skipping, the
 * conversion of strings and the count of items without a point.
 */
#include "lib/import/point_collector.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/table_fixture.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::Le32;

// Owns its texts, since FoundPoint holds only views. An absent coordinate is nullopt, which is
// kept apart from one that is there but blank.
struct Item {
  std::optional<std::string> lon, lat;
  std::string name = "", second = "", third = "";
};

struct Collected {
  std::string output;
  std::string entries;  // without the trailer
};

// By default the input is UTF-8 and the overlay CP1252.
Collected Collect(const std::vector<Item>& items, TextEncoding input = {true}, TextEncoding overlay = {},
                  const std::vector<std::string>& leftOut = {}) {
  ImportedPoints points;
  std::string output;
  PointCollector collector("row", input, overlay, &points, [&](std::string_view line) { output += line; });
  // The first item is row 2, as if a header stood above it; the messages expected below depend on
  // this.
  std::int64_t number = 2;
  for (const Item& item : items) {
    // The views point into the item, which outlives the call of Add.
    FoundPoint found;
    if (item.lon) found.longitude = *item.lon;
    if (item.lat) found.latitude = *item.lat;
    found.name = item.name;
    found.second = item.second;
    found.third = item.third;
    collector.Add(number++, found);
  }
  for (const std::string& kind : leftOut) collector.LeftOut(kind);
  // Must come before the table is read: a few points stay in the collector's batch until Finish
  // moves them on.
  collector.Finish();
  return {output, test::CategoryEntries(*points.table)};
}

TEST(PointCollector, CoordinatesAsPoiTextReadsThem) {
  struct Case {
    const char* lon;
    const char* lat;
    std::int32_t x, y;
  };
  // 4:30:36 is 4 + 30/60 + 36/3600 = 4.51 degrees, so 451000. -0:30 keeps its sign although its
  // degrees are zero. -.000005 is half a unit and becomes -1, while 0.000004 is 0.4 of a unit and
  // becomes 0.
  const Case cases[] = {
      {"4.5", " 52.25 ", 450000, 5225000},
      {"4:30:36", "-0:30", 451000, -50000},       // sexagesimal
      {"4.123455", "-4.123455", 412346, -412346},  // halves away from zero
      {"-.000005", "0.000004", -1, 0},
      {"179.999994", "-89.999994", 17999999, -8999999},
  };
  for (const Case& c : cases) {
    Collected r = Collect({{c.lon, c.lat, "p"}});
    EXPECT_EQ("1 locations successfully read\n", r.output) << c.lon;
    EXPECT_EQ(test::CategoryEntry(c.x, c.y, "p"), r.entries) << c.lon;
  }
}

TEST(PointCollector, SkipsWhatCannotBeStored) {
  const std::string longest(1013, 'n');
  struct Case {
    Item item;
    const char* reason;  // none: stored
  };
  // The longitude is looked at first, so an item lacking both is reported for that one alone.
  // 179.999995 is below 180 but rounds to 18000000 units. A name of 1,013 bytes just fits with
  // both other strings empty, so a single "s" is already too much.
  const Case cases[] = {
      {{std::nullopt, "1", "a"}, "no longitude"},
      {{" \t", "1", "a"}, "no longitude"},
      {{std::nullopt, std::nullopt, "a"}, "no longitude"},
      {{"1", std::nullopt, "a"}, "no latitude"},
      {{"1", "", "a"}, "no latitude"},
      {{"abc", "1", "a"}, "invalid coordinates"},
      {{"4.5x", "1", "a"}, "invalid coordinates"},
      {{"1", "4 5", "a"}, "invalid coordinates"},
      {{"180", "1", "a"}, "invalid coordinates"},
      {{"1", "-90", "a"}, "invalid coordinates"},
      {{"179.999995", "1", "a"}, "invalid coordinates"},  // rounds onto the edge
      {{"1", "1", longest + "n"}, "point too long for an overlay record"},
      {{"1", "1", longest, "s"}, "point too long for an overlay record"},
      {{"1", "1", longest + "   "}, nullptr},  // the blanks go before the measure
  };
  for (const Case& c : cases) {
    Collected r = Collect({c.item});
    // A skipped item does not end the run: the count line still follows, with 0.
    std::string expected = c.reason ? "Skipping row 2: " + std::string(c.reason) + "\n0 locations successfully read\n"
                                    : "1 locations successfully read\n";
    EXPECT_EQ(expected, r.output) << c.item.lon.value_or("(none)") << " " << c.item.lat.value_or("(none)");
  }
}

TEST(PointCollector, StringsCleanedAndConverted) {
  Collected clean = Collect({{"1", "2", "a\tb\r\nc  \t", " two\nlines ", "t\tel "}});
  // Tab, CR and LF each become one space, so CR LF leaves two. Only the name loses its trailing
  // blanks; the other strings keep theirs at both ends.
  EXPECT_EQ(test::CategoryEntry(100000, 200000, "a b  c", " two lines ", "t el "), clean.entries);

  // UTF-8 into CP1252: kept where the page has the letter, else its base
  // letter, noted with the row; a byte that is no UTF-8 is read as CP1252.
  Collected converted = Collect({{"1", "2", "Caf\xC3\xA9"},
                                 {"1", "2", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
                                 {"1", "2", "ok", "x\xE9y"},
                                 {"1", "2", "\xE2\x80\x9CQ\xE2\x80\x9D"}});
  // The stray byte E9 is read as é and stored as E9 again, and the typographic quotes have places
  // of their own in CP1252, 93 and 94.
  EXPECT_EQ(test::CategoryEntry(100000, 200000, "Caf\xE9") + test::CategoryEntry(100000, 200000, "L\xF3" "dz") +
                test::CategoryEntry(100000, 200000, "ok", "x\xE9y") + test::CategoryEntry(100000, 200000, "\x93Q\x94"),
            converted.entries);
  // Only the second item, row 3, counts as changed. The stray byte is counted apart, as a byte and
  // not as a string.
  EXPECT_EQ("4 locations successfully read\n"
            "Note: 1 strings changed to fit CP1252\n"
            "\trow 3: \"\xC5\x81\xC3\xB3" "d\xC5\xBA\" -> \"L\xC3\xB3" "dz\"\n"
            "Note: 1 bytes were not UTF-8 and were read as CP1252\n",
            converted.output);

  // Into a page that lacks the typographic quotes, and from CP1252 input.
  Collected latin = Collect({{"1", "2", "\x93Q\x94 \xE9"}}, {false, CodePage::kCp1252},
                            {false, CodePage::kIso8859_1});
  // The quotes become plain ones while é stays, so the string counts as changed once.
  EXPECT_EQ(test::CategoryEntry(100000, 200000, "\"Q\" \xE9"), latin.entries);
  EXPECT_EQ("1 locations successfully read\nNote: 1 strings changed to fit ISO-8859-1\n"
            "\trow 2: \"\xE2\x80\x9CQ\xE2\x80\x9D \xC3\xA9\" -> \"\"Q\" \xC3\xA9\"\n",
            latin.output);
}

TEST(PointCollector, ItemsWithoutAPointAreCountedByKind) {
  Collected r = Collect({{"1", "2", "a"}}, {true}, {}, {"LineString", "Polygon", "LineString"});
  // The kinds stand in the order of their first appearance, and the total is 2 + 1 = 3.
  EXPECT_EQ("1 locations successfully read\nNote: 3 items without a point left out (2 LineString, 1 Polygon)\n",
            r.output);
  // With nothing left out there is no note, but the count line is sent even for no items.
  EXPECT_EQ("0 locations successfully read\n", Collect({}).output);
}

}  // namespace
}  // namespace lmk
