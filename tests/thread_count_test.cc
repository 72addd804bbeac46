// Both programs on one thread and on several: every byte of every output
// and every message, in its order and with its line number, is the same.
// The inputs are large enough for the work to be split: the text in many
// chunks, with bad lines where chunks meet and lines longer than a chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/lmk_checker.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

std::string LmkTextBanner() { return "LmkText version 1.1\nUsage:\n\tLmkText [filename.LMx] [output-file]\n"; }

// Runs a program with LMK_THREADS set for it.
ProcessResult RunWithThreads(const char* threads, const std::string& program,
                             const std::vector<std::string>& args, const std::string& dir) {
#if defined(_WIN32)
  _putenv_s("LMK_THREADS", threads);
#else
  setenv("LMK_THREADS", threads, 1);
#endif
  ProcessResult r = RunProcess(program, args, dir);
#if defined(_WIN32)
  _putenv_s("LMK_THREADS", "");
#else
  unsetenv("LMK_THREADS");
#endif
  return r;
}

// POI text of some megabytes whose bad lines lie around every megabyte
// boundary, so that wherever the input is cut some of them fall on a cut;
// with the messages they give, in order.
struct MixedText {
  std::string text;
  std::vector<TestPoint> points;
  std::string messages;
};

MixedText MakeMixedText() {
  MixedText m;
  std::vector<TestPoint> points = UniformWorldPoints(110000, 41, ExtraStrings::kSome);
  int line = 0;
  std::size_t nextMark = 1 << 20;
  auto add = [&](const std::string& l) {
    m.text += l;
    ++line;
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (m.text.size() + 200 >= nextMark) {
      // Around the boundary: a syntax error (shown whole, line end included),
      // coordinates out of range (shown up to the parser's first cut), a
      // comment and an empty line (no message), a point too long for its
      // record, and a line cut short by a zero byte.
      add("x marks line " + std::to_string(line + 1) + "\r\n");
      m.messages += "Error parsing expression on line " + std::to_string(line) + ": x marks line " +
                    std::to_string(line) + "\r\n\n";
      add("  4.5 , 95.25 , \"north of the pole\" , \"b\"\n");
      m.messages += "Invalid coordinates on line " + std::to_string(line) + ":   4.5 , 95.25 , \"north of the pole\n";
      add("; a comment\n");
      add("\n");
      add("1 2 \"" + std::string(1100, 'L') + "\"\n");
      m.messages += "Skipping line " + std::to_string(line) + ": point too long for an overlay record\n";
      add(std::string("y1 2 a\0b\n", 9));
      m.messages += "Error parsing expression on line " + std::to_string(line) + ": y1 2 a\n";
      nextMark += 1 << 20;
    }
    add(PoiTextLine(points[i]));
    m.points.push_back(points[i]);
    if (i == 50000) {
      // A line longer than a megabyte, then a point right behind it.
      add("z" + std::string(1500000, 'z') + "\n");
      m.messages += "Error parsing expression on line " + std::to_string(line) + ": z" +
                    std::string(1500000, 'z') + "\n\n";
    }
  }
  // A last line without its line feed.
  TestPoint last{123, 456, "last", "", ""};
  std::string lastLine = PoiTextLine(last);
  add(lastLine.substr(0, lastLine.size() - 1));
  m.points.push_back(last);
  return m;
}

TEST(ThreadCount, BuildGivesTheSameOverlayAndMessagesOnOneThreadAndOnMany) {
  static const MixedText mixed = MakeMixedText();
  ASSERT_GT(mixed.text.size(), std::size_t{6} << 20);
  TempDir dir;
  WriteFileBytes(dir / "in.asc", mixed.text);
  std::string expected = LmkBuildPath() + " version 1.1\nINPUT:\n\t1) \"in.asc\"  (ASC file)\n"
                         "OUTPUT:\n\t1) \"in.lmk\"\n\t2) \"in.bmp\"\n" +
                         mixed.messages + std::to_string(mixed.points.size()) +
                         " locations successfully read\nCreating file \"in.bmp\"\n";
  std::string first;
  for (const char* threads : {"1", "3", "8"}) {
    SCOPED_TRACE(threads);
    std::remove((dir / "in.lmk").c_str());
    std::remove((dir / "in.bmp").c_str());
    ProcessResult r = RunWithThreads(threads, LmkBuildPath(), {"in.asc"}, dir.path());
    ASSERT_EQ(0, r.status) << r.output.substr(0, 2000);
    EXPECT_TRUE(r.output == expected) << "output differs from byte "
                                      << std::mismatch(r.output.begin(), r.output.end(), expected.begin(),
                                                       expected.end()).first - r.output.begin();
    std::string overlay = ReadFileBytes(dir / "in.lmk");
    if (first.empty()) {
      first = overlay;
      EXPECT_EQ("", VerifyOverlay(overlay, mixed.points));
    }
    EXPECT_TRUE(overlay == first);
  }
}

// A legacy overlay of some megabytes: points in both units, records of other
// types, and around every megabyte points that are skipped (coordinates out
// of range, a name too long) and a record with no room for coordinates; at
// the end a record cut short. The same overlay and the same messages, with
// their offsets, on one thread and on several.
TEST(ThreadCount, LmqBuildGivesTheSameOverlayAndMessagesOnOneThreadAndOnMany) {
  std::string bytes, messages;
  std::vector<TestPoint> points;
  std::vector<TestPoint> sample = UniformWorldPoints(220000, 47, ExtraStrings::kNone);
  std::size_t nextMark = 1 << 20;
  for (std::size_t i = 0; i < sample.size(); ++i) {
    if (bytes.size() + 3000 >= nextMark) {
      messages += "Skipping point at offset " + std::to_string(bytes.size()) + ": coordinates out of range\n";
      bytes += LmqPoint(1, 300000000, 5, "Far");  // tenfold, beyond 32 bits
      bytes += LmqRecord(11, "abc");  // no room for coordinates: left out without a word
      messages += "Skipping point at offset " + std::to_string(bytes.size()) + ": name too long\n";
      bytes += LmqPoint(1, 10, 10, std::string(1014, 'n'));
      bytes += LmqRecord(0, std::string(700, 'd'));
      nextMark += 1 << 20;
    }
    // Names the import keeps as they are: a capital, then small letters.
    TestPoint p{sample[i].x / 10 * 10, sample[i].y / 10 * 10, "Poi " + std::to_string(i), "", ""};
    bool coarse = i % 3 == 0;
    bytes += coarse ? LmqPoint(1, p.x / 10, p.y / 10, p.name) : LmqPoint(11, p.x, p.y, p.name);
    points.push_back(p);
    if (i % 1000 == 0) bytes += LmqRecord(2, "other");
  }
  std::string cut = LmqPoint(11, 1, 1, "Cut");
  bytes += cut.substr(0, cut.size() - 3);
  ASSERT_GT(bytes.size(), std::size_t{4} << 20);

  TempDir dir;
  WriteFileBytes(dir / "in.lmq", bytes);
  std::string expected = LmkBuildPath() + " version 1.1\nINPUT:\n\t1) \"in.lmq\"  (LMQ file)\n"
                         "OUTPUT:\n\t1) \"in.lmk\"\n\t2) \"in.bmp\"\n" +
                         messages + "Creating file \"in.bmp\"\n";
  std::string first;
  for (const char* threads : {"1", "3", "8"}) {
    SCOPED_TRACE(threads);
    std::remove((dir / "in.lmk").c_str());
    std::remove((dir / "in.bmp").c_str());
    ProcessResult r = RunWithThreads(threads, LmkBuildPath(), {"in.lmq"}, dir.path());
    ASSERT_EQ(0, r.status) << r.output.substr(0, 2000);
    EXPECT_EQ(expected, r.output);
    std::string overlay = ReadFileBytes(dir / "in.lmk");
    if (first.empty()) {
      first = overlay;
      EXPECT_EQ("", VerifyOverlay(overlay, points));
    }
    EXPECT_TRUE(overlay == first);
  }
}

// The dump of a large overlay, whole, cut inside a record and with a record
// of an unknown type far into it: the same text, the same messages and the
// same status on one thread and on several.
TEST(ThreadCount, DumpGivesTheSameTextAndMessagesOnOneThreadAndOnMany) {
  TempDir dir;
  std::vector<TestPoint> points = UniformWorldPoints(120000, 43, ExtraStrings::kSome);
  WriteFileBytes(dir / "in.asc", PoiText(points));
  ASSERT_EQ(0, RunProcess(LmkBuildPath(), {"in.asc"}, dir.path()).status);
  std::string overlay = ReadFileBytes(dir / "in.lmk");
  ASSERT_GT(overlay.size(), std::size_t{4} << 20);
  std::string cut = overlay.substr(0, overlay.size() * 3 / 4);
  std::string unknown = overlay;
  // The type byte of a point record about two thirds in, found by the point
  // records' head bytes (type 3, a size that fits the rest).
  std::size_t at = unknown.size() * 2 / 3;
  while (!(unknown[at] == '\x03' && unknown[at + 2] == '\0' && unknown[at + 3] == '\0' &&
           unknown[at + 4] == '\0' && static_cast<unsigned char>(unknown[at + 1]) >= 16)) {
    ++at;
  }
  unknown[at] = '\x07';
  struct Case {
    const char* what;
    std::string bytes;
    int status;
    const char* message;  // what ends the reading, before the closing note
  } cases[] = {{"whole", overlay, 0, ""},
               {"cut", cut, 0, "Unexpected end-of-file: file not completely processed...\n"},
               {"unknown type", unknown, -6, "Record type unknown in this version of LmkText\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir / "x.lmk", c.bytes);
    std::string firstText, firstOutput;
    for (const char* threads : {"1", "3", "8"}) {
      SCOPED_TRACE(threads);
      std::remove((dir / "x.asc").c_str());
      ProcessResult r = RunWithThreads(threads, LmkTextPath(), {"x.lmk"}, dir.path());
      EXPECT_EQ(ReportedStatus(c.status), r.status) << r.output;
      std::string text = ReadFileBytes(dir / "x.asc");
      if (firstOutput.empty()) {
        firstText = text;
        firstOutput = r.output;
        EXPECT_GT(text.size(), std::size_t{1} << 20);
        EXPECT_EQ(LmkTextBanner() + "Converting x.lmk -> x.asc\n" + c.message, r.output);
      }
      EXPECT_EQ(firstOutput, r.output);
      EXPECT_TRUE(text == firstText);
    }
  }
}

}  // namespace
}  // namespace lmk::test
