// Overlays made by the real program from generated inputs: every shape rule
// holds, every point is there once, and the bytes equal those of the literal
// procedures (insertion-built index, one rectangle query per quarter).
#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/reference_tree.h"
#include "lib/import/imported_points.h"
#include "lib/import/lmq_importer.h"
#include "tests/support/reference_writer.h"
#include "lib/import/text_importer.h"
#include "lib/io/byte_order.h"
#include "lib/io/file_reader.h"
#include "lmk/byte_sink.h"
#include "lmk/overlay_builder.h"
#include "lmk/poi_line.h"
#include "lmk/structure_check.h"
#include "tests/support/lmk_checker.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

// Builds overlays with the LmkBuild program and compares them byte for byte with overlays made
// inside the test process. A workload's points are written as text and built by the program; the
// same text is then imported again for the literal procedures, and the library's builder makes the
// overlay twice more, from the text and from the integer units. The LMQ test encodes its own
// records and keeps a second list of the points expected from them. VerifyOverlay and CheckOverlay
// look at the program's bytes on their own, so an error common to all the builders can still show.
struct Workload {
  const char* name;
  std::vector<TestPoint> points;
};

std::vector<Workload> Workloads() {
  return {
      {"uniform", UniformWorldPoints(100000, 1, ExtraStrings::kNone)},
      {"uniform_extended", UniformWorldPoints(5000, 2, ExtraStrings::kSome)},
      {"clustered", ClusteredPoints(50000, 3, 40, 2000, ExtraStrings::kNone)},
      {"one_longitude", OneLongitudePoints(20000, 4, 523456, ExtraStrings::kNone)},
      {"duplicates", DuplicatePoints(50000, 5, 1000, ExtraStrings::kSome)},
      {"one_place", OnePlacePoints(20000, -123456, 654321, ExtraStrings::kNone)},
  };
}

// The overlay the literal procedures give for the imported points.
std::string LiteralOverlay(ImportedPoints* imported, std::uint8_t recordType) {
  // This is the caller's own table, and the calls below change it, so an import serves for one
  // literal overlay only.
  RecordTable& table = *imported->table;
  WorkerPool pool(1);
  table.Finish(recordType, CategoryBox(imported->bounds.box), pool);
  table.BuildIndexByInsertion();
  AreaTree tree;
  // The root must have the box of the whole table before Split divides it.
  SetBox(tree.root(), table.box(), false);
  Split(&tree, tree.root(), table);
  MemorySink out;
  // The result converts to true on failure, as do those of the builder's calls below.
  EXPECT_FALSE(WriteOverlay(*tree.root(), table, &out));
  return out.bytes();
}

// The overlay the library's builder makes of POI text, read line by line
// with the library's parser.
std::string LibraryOverlay(const std::string& text) {
  OverlayBuilder builder;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The line keeps its newline, and a last line without one runs to the end of the text. For "1
    // 1 A\n2 2 B" the pieces are 0 to 6 and 6 to 11.
    end = end == std::string::npos ? text.size() : end + 1;
    PoiLine point = ParsePoiLine(std::string_view(text).substr(start, end - start));
    // Moves on before the test for a point; otherwise a comment or a blank line would be read
    // again forever.
    start = end;
    if (!point.IsPoint()) continue;
    EXPECT_FALSE(builder.AddPointDegrees(point.longitude(), point.latitude(), point.name(), point.second(),
                                         point.third()));
  }
  MemorySink out;
  EXPECT_FALSE(builder.Write(&out));
  return out.bytes();
}

// Takes the points in whole units, so neither the parser nor the conversion from degrees has a
// part in the result.
std::string LibraryOverlay(const std::vector<TestPoint>& points) {
  OverlayBuilder builder;
  for (const TestPoint& p : points) {
    EXPECT_FALSE(builder.AddPoint(p.x, p.y, p.name, p.second, p.third));
  }
  MemorySink out;
  EXPECT_FALSE(builder.Write(&out));
  return out.bytes();
}

TEST(BuildShape, GeneratedInputsGiveWellFormedOverlaysEqualToTheLiteralProcedure) {
  // The returned vector is a temporary that the loop keeps alive to its end, so w stays valid.
  for (const Workload& w : Workloads()) {
    TempDir dir;
    WriteFileBytes(dir / "in.asc", PoiText(w.points));
    ProcessResult r = RunProcess(LmkBuildPath(), {"in.asc"}, dir.path());
    ASSERT_EQ(0, r.status) << w.name << "\n" << r.output;
    std::string overlay = ReadFileBytes(dir / "in.lmk");
    EXPECT_EQ("", VerifyOverlay(overlay, w.points)) << w.name;
    MemorySource source(overlay);
    EXPECT_TRUE(CheckOverlay(&source, CheckLevel::kShape).ok()) << w.name;

    ImportedPoints imported;
    WorkerPool pool(0);
    // The messages are dropped, since the program's run on the same text has already been checked.
    ASSERT_TRUE(ImportPoiText(dir / "in.asc", &imported, pool, [](std::string_view) {}));
    // One string beyond the name is enough to give the whole overlay type 3. The next check
    // compares the importer's choice with what the generated points need.
    std::uint8_t type = imported.extended ? 3 : 2;
    EXPECT_EQ(NeedsExtendedRecords(w.points), type == 3) << w.name;
    // EXPECT_TRUE on the comparison keeps a failure from printing two large binary strings, as
    // EXPECT_EQ would.
    EXPECT_TRUE(overlay == LiteralOverlay(&imported, type)) << w.name;
    // The library's builder, from the same text and from the same units.
    EXPECT_TRUE(overlay == LibraryOverlay(PoiText(w.points))) << w.name;
    EXPECT_TRUE(overlay == LibraryOverlay(w.points)) << w.name;
  }
}


// The shipped example: several notations, quoting styles and further strings.
TEST(BuildShape, TheExampleGivesTheLibraryBuildersBytes) {
  TempDir dir;
  const std::string text = ReadFileBytes(SourceDir() + "/examples/pois.asc");
  // The example is copied first so that the overlay and icon are made in the scratch directory and
  // not among the sources.
  WriteFileBytes(dir / "pois.asc", text);
  ProcessResult r = RunProcess(LmkBuildPath(), {"pois.asc"}, dir.path());
  ASSERT_EQ(0, r.status) << r.output;
  EXPECT_TRUE(ReadFileBytes(dir / "pois.lmk") == LibraryOverlay(text));
}

TEST(BuildShape, LmqInputBecomesAnOverlayWithCasedNames) {
  std::vector<TestPoint> points = ClusteredPoints(4000, 9, 12, 30000, ExtraStrings::kNone);
  std::string lmq;
  std::vector<TestPoint> expected;
  for (std::size_t i = 0; i < points.size(); ++i) {
    TestPoint p = points[i];
    std::string name = "HOTEL " + p.name + " DE L'EUROPE";
    bool coarse = i % 3 == 0;  // type 1 records hold 1e-4 degree
    // Division drops the last digit towards zero, and the expected point is multiplied back:
    // 523456 is stored as 52345 and expected as 523450.
    std::int32_t x = coarse ? p.x / 10 : p.x, y = coarse ? p.y / 10 : p.y;
    std::string body = Le32(x) + Le32(y) + name + '\0';
    // Low four bits for the type, high four for the upper part of the body size; the next byte
    // holds the lower eight bits.
    lmq += static_cast<char>((coarse ? 1 : 11) | (body.size() >> 8) << 4);
    lmq += static_cast<char>(body.size() & 0xFF);
    lmq += body;
    // The same header with type 0: 0x10 gives 1 * 256 and 0x2c adds 44, which makes 300. The
    // reader must step over exactly that many bytes to find the next point.
    if (i % 500 == 0) lmq += std::string("\x10\x2c", 2) + std::string(300, 'd');  // 300-byte deleted record
    // Changes the name in place, so it has to come after the body was built: the input keeps the
    // capitals and only the expected point gets the new case.
    NormalizeNameCase(name.data());
    expected.push_back({coarse ? x * 10 : x, coarse ? y * 10 : y, name, "", ""});
  }
  TempDir dir;
  WriteFileBytes(dir / "old.lmq", lmq);
  ProcessResult r = RunProcess(LmkBuildPath(), {"old.lmq"}, dir.path());
  ASSERT_EQ(0, r.status) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("(LMQ file)"));
  const std::string overlay = ReadFileBytes(dir / "old.lmk");
  EXPECT_EQ("", VerifyOverlay(overlay, expected));
  MemorySource source(overlay);
  EXPECT_TRUE(CheckOverlay(&source, CheckLevel::kShape).ok());
  EXPECT_NE(std::string::npos, overlay.find("Hotel"));
  // The expected names already have their final case and the coordinates their lost digit, so the
  // builder must arrive at the same bytes.
  EXPECT_TRUE(overlay == LibraryOverlay(expected));
}

}  // namespace
}  // namespace lmk::test
