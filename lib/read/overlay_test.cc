/*
 * Checks the walk over an overlay's points against the text the LmkText program writes for the
 * same bytes. Walk formats the points as lines within the test, Dump runs the program in a
 * temporary directory and keeps its point lines, and the two results must be equal. Separate
 * checks cover offsets, units, degrees and a read that fails partway.
 */
#include "lmk/overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lmk/byte_source.h"
#include "lib/text/point_line_put.h"
#include "lmk/point_line.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_source.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::Le32;

struct Walked {
  std::string lines;  // every point's POI text line
  Error error;
};

Walked Walk(ByteSource& source, OverlayKind kind) {
  Walked walked;
  OverlayPoints points = OpenOverlay(source, kind);
  for (const OverlayPoint& p : points) {
    // Only an extended point can add a second and third string to its name; the count decides how
    // many of them go into the line.
    int count = p.type == kLmkExtendedPoint ? PointLineStringCount(p.second, p.third) : 1;
    if (count == 1) AppendPointLine(&walked.lines, p.x, p.y, p.unit, p.name);
    if (count == 2) AppendPointLine(&walked.lines, p.x, p.y, p.unit, p.name, p.second);
    if (count == 3) AppendPointLine(&walked.lines, p.x, p.y, p.unit, p.name, p.second, p.third);
  }
  // The loop ends the same way at the end of the data and at a fault, so only the error read
  // afterwards tells them apart.
  walked.error = points.error();
  return walked;
}

// The lines LmkText writes for `bytes` under the name `name`: its text
// without the header and the summary, and whether it stopped at a fault.
struct Dumped {
  std::string lines;
  bool fault = false;
};

Dumped Dump(const std::string& name, const std::string& bytes) {
  test::TempDir dir;
  test::WriteFileBytes(dir / name, bytes);
  test::ProcessResult r = test::RunProcess(test::LmkTextPath(), {name, "out.asc"}, dir.path());
  std::string text = test::ReadFileBytes(dir / "out.asc");
  Dumped dumped;
  // Only "\r\n" ends a line, and it stays part of it; a lone line feed does not split one. A last
  // line without an ending runs to the end of the text.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    end = end == std::string::npos ? text.size() : end + 2;
    std::string line = text.substr(at, end - at);
    // The line holds at least one character here, because at is below the text's size, so line[0]
    // can be read.
    if (line != "\r\n" && line[0] != ';') dumped.lines += line;
    at = end;
  }
  // Either sign is enough: a non-zero exit status or the message about an early end in the output.
  dumped.fault = r.status != 0 || r.output.find("Unexpected end-of-file") != std::string::npos;
  return dumped;
}

// The size covers the 5 head bytes too, as in Rec(2, 13, "12345678") with 5 + 8. It is written as
// given, not computed from the body, so the caller must keep the two in step.
std::string Rec(int type, std::int32_t size, const std::string& body = "") {
  return std::string(1, static_cast<char>(type)) + Le32(size) + body;
}

// The walk gives the points LmkText writes lines for, in its order, and
// stops where it stops: LMK read flat, LMQ's types 1 and 11, whatever the
// file's faults.
TEST(OverlayPoints, GiveThePointsLmkTextWrites) {
  const std::string tree = test::ReferenceOverlay(test::ClusteredPoints(3000, 7, 3, 5000, test::ExtraStrings::kSome));
  const std::string a = test::Point2(100, 50, "A");
  const std::string b = test::Point3(-100, -50, "B", " ", "b\nc");
  struct Case {
    const char* what;
    OverlayKind kind;
    std::string bytes;
    ErrorKind fault;
  };
  // In the mixed LMQ case the 300-letter name takes the body length past 255, into the upper bits
  // of the record's first byte, and the last record's 3-byte body leaves coordinate bytes to be
  // read as zero. The cut LMQ case keeps 5 bytes of its second record: the 2-byte head and 3 of
  // the body.
  const Case cases[] = {
      {"a tree", OverlayKind::kLmk, tree, ErrorKind::kNone},
      {"cut in a body", OverlayKind::kLmk, tree.substr(0, tree.size() - 7), ErrorKind::kEndInRecord},
      {"cut in a size field", OverlayKind::kLmk, a + b + "\2\1", ErrorKind::kEndInSize},
      {"a short point record", OverlayKind::kLmk, a + Rec(2, 13, "12345678") + b, ErrorKind::kShortPoint},
      {"an unknown type", OverlayKind::kLmk, b + Rec(9, 7, "xy") + a, ErrorKind::kUnknownType},
      {"a record too large", OverlayKind::kLmk, a + Rec(0, 5000, std::string(4995, 'x')), ErrorKind::kRecordTooLarge},
      {"areas are their heads alone", OverlayKind::kLmk, test::WithSize(test::OnePointFile({a, b}), 5) + a,
       ErrorKind::kNone},
      {"LMQ of both units and other types", OverlayKind::kLmq,
       test::LmqPoint(1, 51234, -123456, "Ab") + test::LmqRecord(0, "") + test::LmqRecord(5, "xyz") +
           test::LmqPoint(11, -17999999, 8999999, std::string(300, 'L')) + test::LmqRecord(11, "\1\2\3"),
       ErrorKind::kNone},
      {"LMQ cut short", OverlayKind::kLmq, test::LmqPoint(11, 1, 2, "x") + test::LmqPoint(1, 3, 4, "y").substr(0, 5),
       ErrorKind::kEndInRecord},
  };
  for (const Case& c : cases) {
    MemorySource source(c.bytes);
    Walked walked = Walk(source, c.kind);
    Dumped dumped = Dump(c.kind == OverlayKind::kLmq ? "in.lmq" : "in.lmk", c.bytes);
    EXPECT_EQ(walked.lines, dumped.lines) << c.what;
    EXPECT_FALSE(walked.lines.empty()) << c.what;  // every case has points before its fault
    EXPECT_EQ(walked.error.kind, c.fault) << c.what << ": " << walked.error.reason;
    // For LMQ only the lines are compared with the program's, not whether it reported a fault.
    if (c.kind == OverlayKind::kLmk) {
      EXPECT_EQ(static_cast<bool>(walked.error), dumped.fault) << c.what;
    }
    // A stream reads alike.
    test::TestSource stream(c.bytes, -1, test::TestSource::Kind::kStream);
    Walked streamed = Walk(stream, c.kind);
    EXPECT_EQ(streamed.lines, walked.lines) << c.what;
    EXPECT_EQ(streamed.error.kind, walked.error.kind) << c.what;
  }
}

// The record type sets the unit: 51234 in type 1 counts steps of 1e-4 degrees and gives 5.1234,
// while 5212345 in type 11 counts steps of 1e-5 and gives 52.12345.
TEST(OverlayPoints, TellOffsetsUnitsAndDegrees) {
  const std::string lmq = test::LmqPoint(1, 51234, -123456, "Ab") + test::LmqPoint(11, 51234, 5212345, "C");
  MemorySource source(lmq);
  OverlayPoints points = OpenOverlay(source, OverlayKind::kLmq);
  Result<bool> next = points.Next();
  ASSERT_TRUE(next.ok() && *next);
  const OverlayPoint& p = points.point();
  EXPECT_EQ(p.offset, 0);
  EXPECT_EQ(p.type, 1);
  EXPECT_EQ(p.unit, CoordinateUnit::kUnit1e4);
  EXPECT_DOUBLE_EQ(p.longitude(), 5.1234);
  EXPECT_DOUBLE_EQ(p.latitude(), -12.3456);
  EXPECT_EQ(p.name, "Ab");
  next = points.Next();
  ASSERT_TRUE(next.ok() && *next);
  EXPECT_EQ(points.point().offset, static_cast<std::int64_t>(test::LmqPoint(1, 51234, -123456, "Ab").size()));
  EXPECT_EQ(points.point().unit, CoordinateUnit::kUnit1e5);
  EXPECT_DOUBLE_EQ(points.point().latitude(), 52.12345);
  next = points.Next();
  EXPECT_TRUE(next.ok() && !*next);
  EXPECT_EQ(points.bytesRead(), static_cast<std::int64_t>(lmq.size()));

  // A read error ends the walk as its error.
  test::TestSource failing(test::ReferenceOverlay(test::UniformWorldPoints(500, 9)), 6000);
  OverlayPoints broken = OpenOverlay(failing, OverlayKind::kLmk);
  int n = 0;
  for (const OverlayPoint& q : broken) n += q.type == kLmkPoint;
  // Points read before the failure are still handed out, but not all 500.
  EXPECT_GT(n, 0);
  EXPECT_LT(n, 500);
  EXPECT_EQ(broken.error().kind, ErrorKind::kRead);
}

}  // namespace
}  // namespace lmk
