// LmkText run as a process on small overlay files built here.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "lib/platform/platform.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace lmk::test {
namespace {

const std::string kBanner = "LmkText version 1.1\nUsage:\n\tLmkText [filename.LMx] [output-file]\n";
const std::string kEndOfFile = "Unexpected end-of-file: file not completely processed...\n";

int Status(int status) { return ReportedStatus(status); }


// A record head with any type and size, then `body` as given.
std::string LmkRecord(int type, std::int32_t size, const std::string& body = "") {
  return std::string(1, static_cast<char>(type)) + Le32(size) + body;
}

std::string LmkPoint(std::int32_t x, std::int32_t y, const std::string& name) {
  return LmkRecord(2, static_cast<std::int32_t>(14 + name.size()), Le32(x) + Le32(y) + name + '\0');
}

std::string LmkExtended(std::int32_t x, std::int32_t y, const std::string& name, const std::string& second,
                        const std::string& third) {
  std::string body = Le32(x) + Le32(y) + name + '\0' + second + '\0' + third + '\0';
  return LmkRecord(3, static_cast<std::int32_t>(5 + body.size()), body);
}

std::string LmkArea(const std::string& contents) {
  return LmkRecord(1, static_cast<std::int32_t>(21 + contents.size()),
                   Le32(2000000) + Le32(6000000) + Le32(100000) + Le32(5000000) + contents);
}

std::string LmqRecord(unsigned char head0, unsigned char head1, const std::string& body) {
  return std::string(1, static_cast<char>(head0)) + std::string(1, static_cast<char>(head1)) + body;
}

std::string LmqPoint(int type, std::int32_t x, std::int32_t y, const std::string& name) {
  std::string body = Le32(x) + Le32(y) + name + '\0';
  return LmqRecord(static_cast<unsigned char>(type | (body.size() >> 8) << 4),
                   static_cast<unsigned char>(body.size() & 0xFF), body);
}

std::string Header(const std::string& input) {
  return "; Readable locations in " + input +
         "\r\n;\r\n; Longitude,    Latitude, \"Name\"\r\n"
         "; ========== ============ ==================================================\r\n\r\n";
}

std::string Summary(long points, long deleted, long notProcessed) {
  return "\r\n; " + std::to_string(points) + " record written, " + std::to_string(deleted) +
         " deleted bytes ignored, " + std::to_string(notProcessed) + " bytes not processed\r\n";
}

std::string Converting(const std::string& input, const std::string& output) {
  return "Converting " + input + " -> " + output + "\n";
}

#if !defined(_WIN32)
// The directory as the program sees it from inside (links resolved).
std::string RealPath(const TempDir& dir) { return std::filesystem::canonical(dir.path()).string(); }
#endif

struct Conversion {
  const char* what;
  std::string input;
  std::string lines;    // point lines between the header and the summary
  std::string message;  // printed after the "Converting" line
  std::string summary;
};

// Converts in.lmk (or the given name) to out.asc with two arguments and checks
// status 0, the console output (no note: one file was converted) and the text.
void ExpectConversion(const Conversion& c, const std::string& inputName = "in.lmk") {
  TempDir dir;
  WriteFileBytes(dir / inputName, c.input);
  ProcessResult r = RunProcess(LmkTextPath(), {inputName, "out.asc"}, dir.path());
  EXPECT_EQ(r.status, 0) << c.what;
  EXPECT_EQ(r.output, kBanner + Converting(inputName, "out.asc") + c.message) << c.what;
  EXPECT_EQ(ReadFileBytes(dir / "out.asc"), Header(inputName) + c.lines + c.summary) << c.what;
}

TEST(LmkTextConversion, LmkRecordsGiveLinesAndCounts) {
  const std::string point = LmkPoint(412345, 5212345, "P");
  const std::string pointLine = "   4.12345 ,   52.12345 , \"P\"\r\n";
  std::string full4096(4096, 'x');
  const Conversion cases[] = {
      {"empty file", "", "", "", Summary(0, 0, 0)},
      {"area with two points",
       LmkArea(LmkPoint(-123456, 5212345, "Name") + LmkPoint(0, -1, "")),
       "  -1.23456 ,   52.12345 , \"Name\"\r\n   0.00000 ,   -0.00001 , \"\"\r\n", "", Summary(2, 0, 21)},
      {"32-bit limits", LmkPoint(INT32_MIN, INT32_MAX, "m"), "-21474.83648 , 21474.83647 , \"m\"\r\n", "",
       Summary(1, 0, 0)},
      {"extended, both empty", LmkExtended(100000, 200000, "A", "", ""), "   1.00000 ,    2.00000 , \"A\"\r\n", "",
       Summary(1, 0, 0)},
      {"extended, second only", LmkExtended(100000, 200000, "A", "B", ""),
       "   1.00000 ,    2.00000 , \"A\" , \"B\"\r\n", "", Summary(1, 0, 0)},
      {"extended, third only", LmkExtended(100000, 200000, "A", "", "C"),
       "   1.00000 ,    2.00000 , \"A\" , \"\" , \"C\"\r\n", "", Summary(1, 0, 0)},
      {"extended, third a blank", LmkExtended(100000, 200000, "A", "B", " "),
       "   1.00000 ,    2.00000 , \"A\" , \"B\"\r\n", "", Summary(1, 0, 0)},
      {"extended, both blanks", LmkExtended(100000, 200000, "A", " ", " "), "   1.00000 ,    2.00000 , \"A\"\r\n",
       "", Summary(1, 0, 0)},
      {"extended, second a blank and third set", LmkExtended(100000, 200000, "A", " ", "  "),
       "   1.00000 ,    2.00000 , \"A\" , \" \" , \"  \"\r\n", "", Summary(1, 0, 0)},
      {"point of 14 bytes", LmkPoint(1, 2, ""), "   0.00001 ,    0.00002 , \"\"\r\n", "", Summary(1, 0, 0)},
      {"extended point of 16 bytes", LmkExtended(1, 2, "", "", ""), "   0.00001 ,    0.00002 , \"\"\r\n", "",
       Summary(1, 0, 0)},
      // The strings end at the end of the body, and those after it are empty.
      {"extended strings without zero bytes", LmkRecord(3, 17, Le32(1) + Le32(2) + std::string("AB\0C", 4)),
       "   0.00001 ,    0.00002 , \"AB\" , \"C\"\r\n", "", Summary(1, 0, 0)},
      {"extended second string runs to the end", LmkRecord(3, 18, Le32(1) + Le32(2) + std::string("A\0BCD", 5)),
       "   0.00001 ,    0.00002 , \"A\" , \"BCD\"\r\n", "", Summary(1, 0, 0)},
      {"point name without zero byte", LmkRecord(2, 16, Le32(1) + Le32(2) + "abc") + point,
       "   0.00001 ,    0.00002 , \"abc\"\r\n" + pointLine, "", Summary(2, 0, 0)},
      {"point name stops at its zero byte", LmkRecord(2, 17, Le32(1) + Le32(2) + std::string("ab\0d", 4)),
       "   0.00001 ,    0.00002 , \"ab\"\r\n", "", Summary(1, 0, 0)},
      {"line feeds in strings", LmkExtended(1, 2, "a\nb", "c", "\n"),
       "   0.00001 ,    0.00002 , \"a\r\nb\" , \"c\" , \"\r\n\"\r\n", "", Summary(1, 0, 0)},
      // No escapes: a string with a double quote and no single quote reads
      // back between single quotes; one with both kinds keeps double quotes.
      {"quotes in strings",
       LmkPoint(1, 2, "Magdeburg \"City\" Airport") + LmkPoint(1, 2, "it's") + LmkPoint(1, 2, "a\"b'c") +
           LmkExtended(1, 2, "A\"", "B", "it's \"x\"") + LmkExtended(1, 2, "\"", "'", ""),
       "   0.00001 ,    0.00002 , 'Magdeburg \"City\" Airport'\r\n"
       "   0.00001 ,    0.00002 , \"it's\"\r\n"
       "   0.00001 ,    0.00002 , \"a\"b'c\"\r\n"
       "   0.00001 ,    0.00002 , 'A\"' , \"B\" , \"it's \"x\"\"\r\n"
       "   0.00001 ,    0.00002 , '\"' , \"'\"\r\n",
       "", Summary(5, 0, 0)},
      {"deleted record of size 5", LmkRecord(0, 5) + point, pointLine, "", Summary(1, 5, 0)},
      {"deleted records with small and negative sizes", LmkRecord(0, 3) + LmkRecord(0, -7) + point, pointLine, "",
       Summary(1, -4, 0)},
      {"deleted record of size 4101", LmkRecord(0, 4101, full4096) + point, pointLine, "", Summary(1, 4101, 0)},
      {"point of size 4101", LmkRecord(2, 4101, Le32(1) + Le32(2) + std::string(4088, 'n')),
       "   0.00001 ,    0.00002 , \"" + std::string(4088, 'n') + "\"\r\n", "", Summary(1, 0, 0)},
      {"cut inside a body", point + LmkPoint(1, 2, "name").substr(0, 12), pointLine, kEndOfFile, Summary(1, 0, 0)},
      {"cut inside an area head", point + LmkArea("").substr(0, 9), pointLine, kEndOfFile, Summary(1, 0, 0)},
      // The body is read before the type is judged, so a cut body ends the
      // reading before the unknown type is seen.
      {"unknown type cut inside its body", point + LmkRecord(7, 10, "ab"), pointLine, kEndOfFile,
       Summary(1, 0, 0)},
  };
  for (const Conversion& c : cases) ExpectConversion(c);
}

struct Fatal {
  const char* what;
  std::string input;
  std::string message;
  int status;
};

// Faults that end the program: the message, the status, no note, and the
// output keeps the header and the lines written before, without a summary.
TEST(LmkTextConversion, UnreadableLmkRecordsEndTheProgram) {
  const std::string point = LmkPoint(412345, 5212345, "P");
  const std::string pointLine = "   4.12345 ,   52.12345 , \"P\"\r\n";
  const Fatal cases[] = {
      {"point of 13 bytes", LmkRecord(2, 13, Le32(1) + Le32(2)), "Record type 2 less than 14 bytes!\n", -12},
      {"point of negative size", LmkRecord(2, -20), "Record type 2 less than 14 bytes!\n", -12},
      {"extended point of 15 bytes", LmkRecord(3, 15, Le32(1) + Le32(2) + std::string(2, '\0')),
       "Record type 3 less than 16 bytes!\n", -13},
      {"deleted record of size 4102", LmkRecord(0, 4102, std::string(4097, '\0')),
       "Error: record too large for this version of LmkText\n", -5},
      {"point of size 4102", LmkRecord(2, 4102, std::string(4097, '\0')),
       "Error: record too large for this version of LmkText\n", -5},
      {"unknown type of size 4102", LmkRecord(9, 4102), "Error: record too large for this version of LmkText\n",
       -5},
      {"type 7", LmkRecord(7, 10, "abcde"), "Record type unknown in this version of LmkText\n", -6},
      {"type 255 with no body", LmkRecord(255, 5), "Record type unknown in this version of LmkText\n", -6},
      {"cut inside a size field", std::string("\x02\x0e\x00", 3), kEndOfFile, -11},
      {"type byte alone", std::string(1, '\0'), kEndOfFile, -11},
  };
  for (const Fatal& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "in.lmk", point + c.input);
    ProcessResult r = RunProcess(LmkTextPath(), {"in.lmk", "out.asc"}, dir.path());
    EXPECT_EQ(r.status, Status(c.status)) << c.what;
    EXPECT_EQ(r.output, kBanner + Converting("in.lmk", "out.asc") + c.message) << c.what;
    EXPECT_EQ(ReadFileBytes(dir / "out.asc"), Header("in.lmk") + pointLine) << c.what;
  }
}

TEST(LmkTextConversion, LmqRecordsGiveLinesAndCounts) {
  std::string name775(775, 'q');
  const Conversion cases[] = {
      {"empty file", "", "", "", Summary(0, 0, 0)},
      {"single byte", "\x01", "", "", Summary(0, 0, 0)},
      {"0x01 0x0D, type 1 in 1e-4 degree", LmqRecord(0x01, 0x0D, Le32(51234) + Le32(-1) + "Abcd" + '\0'),
       "   5.12340 ,   -0.00010 , \"Abcd\"\r\n", "", Summary(1, 0, 0)},
      {"0x0B 0x09, type 11 with empty name", LmqRecord(0x0B, 0x09, Le32(51234) + Le32(-123456) + '\0'),
       "   0.51234 ,   -1.23456 , \"\"\r\n", "", Summary(1, 0, 0)},
      {"0x31 0x10, type 1 with 784 bytes", LmqRecord(0x31, 0x10, Le32(1) + Le32(2) + name775 + '\0'),
       "   0.00010 ,    0.00020 , \"" + name775 + "\"\r\n", "", Summary(1, 0, 0)},
      {"0x1B 0x0C, type 11 with 268 bytes", LmqRecord(0x1B, 0x0C, Le32(1) + Le32(2) + std::string(260, 'r')),
       "   0.00001 ,    0.00002 , \"" + std::string(260, 'r') + "\"\r\n", "", Summary(1, 0, 0)},
      {"deleted records of 2 and 4097 bytes",
       LmqRecord(0x00, 0x00, "") + LmqRecord(0xF0, 0xFF, std::string(4095, 'd')) + LmqPoint(11, 5, 6, "p"),
       "   0.00005 ,    0.00006 , \"p\"\r\n", "", Summary(1, 4099, 0)},
      {"other types", LmqRecord(0x02, 0x03, "abc") + LmqRecord(0x1F, 0x00, std::string(256, 'z')), "", "",
       Summary(0, 0, 5 + 258)},
      {"name without zero byte", LmqRecord(0x0B, 0x0A, Le32(1) + Le32(2) + "xy"), "   0.00001 ,    0.00002 , \"xy\"\r\n",
       "", Summary(1, 0, 0)},
      // Coordinate bytes that the body lacks read as zero.
      {"point bodies shorter than 8 bytes", LmqRecord(0x01, 0x03, std::string("\x10\x27\x00", 3)) + LmqRecord(0x0B, 0x00, ""),
       "   1.00000 ,    0.00000 , \"\"\r\n   0.00000 ,    0.00000 , \"\"\r\n", "", Summary(2, 0, 0)},
      {"line feed in a name", LmqPoint(11, 1, 2, "a\nb"), "   0.00001 ,    0.00002 , \"a\r\nb\"\r\n", "",
       Summary(1, 0, 0)},
      {"double quote in a name", LmqPoint(11, 1, 2, "\"Q\""), "   0.00001 ,    0.00002 , '\"Q\"'\r\n", "",
       Summary(1, 0, 0)},
      // A cut record ends the reading without a message.
      {"cut inside a body", LmqPoint(11, 1, 2, "a") + LmqPoint(11, 3, 4, "b").substr(0, 8),
       "   0.00001 ,    0.00002 , \"a\"\r\n", "", Summary(1, 0, 0)},
      {"cut inside a head", LmqPoint(11, 1, 2, "a") + "\x0B", "   0.00001 ,    0.00002 , \"a\"\r\n", "",
       Summary(1, 0, 0)},
  };
  for (const Conversion& c : cases) ExpectConversion(c, "in.lmq");
}

// ".lmq" anywhere in the name in any case picks the LMQ reader. Two zero
// bytes tell the readers apart: a deleted LMQ record of 2 bytes, an LMK file
// cut inside a size field.
TEST(LmkTextConversion, NameChoosesTheReader) {
  const std::string twoZeros(2, '\0');
  for (std::string name : {"POINTS.LMQ", "old.lmq.lmk", "dir.Lmq/p.lmk", "x.lmqz"}) {
    TempDir dir;
    std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
    WriteFileBytes(dir / name, twoZeros);
    ProcessResult r = RunProcess(LmkTextPath(), {name, "out.asc"}, dir.path());
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(ReadFileBytes(dir / "out.asc"), Header(name) + Summary(0, 2, 0)) << name;
  }
  for (std::string name : {"points.lmk", "points", "l.mq/x.lmk"}) {
    TempDir dir;
    std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
    WriteFileBytes(dir / name, twoZeros);
    ProcessResult r = RunProcess(LmkTextPath(), {name, "out.asc"}, dir.path());
    EXPECT_EQ(r.status, Status(-11)) << name;
    EXPECT_EQ(r.output, kBanner + Converting(name, "out.asc") + kEndOfFile) << name;
  }
}

TEST(LmkTextConversion, FilesThatCannotBeOpened) {
  TempDir dir;
  WriteFileBytes(dir / "in.lmk", LmkPoint(1, 2, "p"));
  ProcessResult missing = RunProcess(LmkTextPath(), {"none.lmk", "out.asc"}, dir.path());
  EXPECT_EQ(missing.status, Status(-1));
  EXPECT_EQ(missing.output, kBanner + Converting("none.lmk", "out.asc") + "Can't open none.lmk\n");
  EXPECT_FALSE(FileExists(dir / "out.asc"));

  std::filesystem::create_directory(dir / "sub.lmk");
  ProcessResult directory = RunProcess(LmkTextPath(), {"sub.lmk", "out.asc"}, dir.path());
  EXPECT_EQ(directory.status, Status(-1));
  EXPECT_EQ(directory.output, kBanner + Converting("sub.lmk", "out.asc") + "Can't open sub.lmk\n");

  ProcessResult noDir = RunProcess(LmkTextPath(), {"in.lmk", "no/out.asc"}, dir.path());
  EXPECT_EQ(noDir.status, Status(-1));
  EXPECT_EQ(noDir.output, kBanner + Converting("in.lmk", "no/out.asc") + "Can't write to no/out.asc\n");
}

TEST(LmkTextDriver, HelpAndVersion) {
  TempDir dir;
  for (const char* option : {"--help", "-h"}) {
    ProcessResult help = RunProcess(LmkTextPath(), {option}, dir.path());
    EXPECT_EQ(help.status, 0) << option;
    EXPECT_EQ(help.output.find("Usage: LmkText [FILENAME.LMx] [OUTPUT-FILE]\n"), 0u) << help.output;
    for (const char* part : {"\nOptions:\n", "  -h, --help ", "      --version ", "\nExit status:\n", "  0  ", "  1  ",
                             "  255  "}) {
      EXPECT_NE(help.output.find(part), std::string::npos) << part;
    }
  }
  ProcessResult version = RunProcess(LmkTextPath(), {"--version"}, dir.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "LmkText 1.1\n");
  EXPECT_TRUE(ListNames(dir.path()).empty());

  // Spelt as a path, or after "--", it is a file name; before the first
  // name it is the option, whatever follows.
  const std::string dotted = std::string(".") + PathSeparator() + "--help";
  ProcessResult file = RunProcess(LmkTextPath(), {dotted}, dir.path());
  EXPECT_EQ(file.status, Status(-1));
  EXPECT_EQ(file.output, kBanner + Converting(dotted, dotted + ".asc") + "Can't open " + dotted + "\n");
  WriteFileBytes(dir / "--version", LmkPoint(1, 2, "p"));
  ProcessResult two = RunProcess(LmkTextPath(), {"--", "--version", "out.asc"}, dir.path());
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(two.output, kBanner + Converting("--version", "out.asc"));
  ProcessResult first = RunProcess(LmkTextPath(), {"--version", "other.asc"}, dir.path());
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.output, "LmkText 1.1\n");
  EXPECT_FALSE(FileExists(dir / "other.asc"));
}

// The strings written in the encoding --encoding names, read as
// --overlay-encoding says or, without it, each by the readers' rule.
TEST(LmkTextEncoding, StringsAreWrittenInTheEncodingAsked) {
  TempDir dir;
  // CP1252 bytes (ü, Ÿ, €) and a string stored as UTF-8.
  WriteFileBytes(dir / "in.lmk", LmkExtended(1, 2, "Z\xFCrich \x9F", "\x80 5", "") + LmkPoint(3, 4, "Łódź"));
  WriteFileBytes(dir / "in.lmq", LmqPoint(11, 5, 6, "Z\xFCrich"));
  const std::string cp1252Line = "   0.00001 ,    0.00002 , \"Z\xFCrich \x9F\" , \"\x80 5\"\r\n";
  const std::string utf8Line = "   0.00003 ,    0.00004 , \"Łódź\"\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string lines;  // of in.lmk
    std::string lmqLine;
  };
  const std::vector<Case> cases = {
      {"as stored", {}, cp1252Line + utf8Line, "   0.00005 ,    0.00006 , \"Z\xFCrich\"\r\n"},
      {"UTF-8 from each string's own encoding",
       {"--encoding=UTF-8"},
       "   0.00001 ,    0.00002 , \"Zürich Ÿ\" , \"€ 5\"\r\n" + utf8Line,
       "   0.00005 ,    0.00006 , \"Zürich\"\r\n"},
      {"UTF-8 from the page named",
       {"--overlay-encoding=cp1250", "--encoding=utf8"},
       "   0.00001 ,    0.00002 , \"Zürich ź\" , \"€ 5\"\r\n"
       "   0.00003 ,    0.00004 , \"\xC4\xB9\xC2\x81\xC4\x82\xC5\x82\x64\xC4\xB9\xC5\x9F\"\r\n",
       "   0.00005 ,    0.00006 , \"Zürich\"\r\n"},
      {"a code page: what it lacks becomes its base letter",
       {"--encoding", "windows-1250"},
       "   0.00001 ,    0.00002 , \"Z\xFCrich Y\" , \"\x80 5\"\r\n   0.00003 ,    0.00004 , \"\xA3\xF3" "d\x9F\"\r\n",
       "   0.00005 ,    0.00006 , \"Z\xFCrich\"\r\n"},
      {"the overlay's page alone changes nothing", {"--overlay-encoding=CP1250"}, cp1252Line + utf8Line,
       "   0.00005 ,    0.00006 , \"Z\xFCrich\"\r\n"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* input : {"in.lmk", "in.lmq"}) {
      std::string output = "out" + std::to_string(run++) + ".asc";
      std::vector<std::string> args = c.options;
      args.push_back(input);
      args.push_back(output);
      ProcessResult r = RunProcess(LmkTextPath(), args, dir.path());
      EXPECT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(r.output, kBanner + Converting(input, output));
      bool lmq = std::string(input) == "in.lmq";
      EXPECT_EQ(ReadFileBytes(dir / output),
                Header(input) + (lmq ? c.lmqLine : c.lines) + (lmq ? Summary(1, 0, 0) : Summary(2, 0, 0)));
    }
  }
}

TEST(LmkTextEncoding, ALargeOverlayIsRecodedInOrder) {
  // Several blocks of records, their lines made on several threads.
  TempDir dir;
  std::string overlay, lines;
  for (int i = 0; i < 70000; ++i) {
    std::string number = std::to_string(i);
    // "Č" as UTF-8, then a CP1252 "è": not UTF-8 as a whole, so all of it
    // reads as CP1252 ("ÄŒ" for the bytes of "Č").
    overlay += LmkPoint(i, 7, "\xC4\x8C" + number + " \xE8");
    char coordinates[40];
    std::snprintf(coordinates, sizeof(coordinates), "%10.5f , %10.5f , ", i * 0.00001, 0.00007);
    lines += std::string(coordinates) + "\"ÄŒ" + number + " è\"\r\n";
  }
  ASSERT_GT(overlay.size(), std::size_t{1} << 20);
  WriteFileBytes(dir / "big.lmk", overlay);
  ProcessResult r = RunProcess(LmkTextPath(), {"--encoding=UTF-8", "big.lmk", "big.asc"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(ReadFileBytes(dir / "big.asc") == Header("big.lmk") + lines + Summary(70000, 0, 0));
}

TEST(LmkTextEncoding, OptionErrorsEndTheRunWithNothingWritten) {
  TempDir dir;
  WriteFileBytes(dir / "a.lmk", LmkPoint(1, 2, "p"));
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"--encoding=KOI8-R", "a.lmk"}, "ERROR: unknown encoding KOI8-R\n"},
      {{"--overlay-encoding", "UTF-16", "a.lmk"}, "ERROR: unknown encoding UTF-16\n"},
      {{"--encoding=", "a.lmk"}, "ERROR: unknown encoding \n"},
      {{"--encoding"}, "ERROR: option --encoding needs a value\n"},
      {{"--colour=red", "a.lmk"}, "ERROR: unknown option --colour=red\n"},
      {{"-x.lmk"}, "ERROR: unknown option -x.lmk\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ProcessResult r = RunProcess(LmkTextPath(), c.args, dir.path());
    EXPECT_EQ(r.status, Status(-1));
    EXPECT_EQ(r.output, kBanner + c.error);
    EXPECT_EQ(ListNames(dir.path()), std::vector<std::string>{"a.lmk"});
  }
  ProcessResult help = RunProcess(LmkTextPath(), {"--help"}, dir.path());
  EXPECT_NE(help.output.find("\n      --encoding=ENC "), std::string::npos);
  EXPECT_NE(help.output.find("\n      --overlay-encoding=ENC "), std::string::npos);
}

TEST(LmkTextDriver, ThreeArgumentsEndAtOnce) {
  TempDir dir;
  WriteFileBytes(dir / "a.lmk", LmkPoint(1, 2, "p"));
  ProcessResult r = RunProcess(LmkTextPath(), {"a.lmk", "b.asc", "c"}, dir.path());
  EXPECT_EQ(r.status, Status(-1));
  EXPECT_EQ(r.output, kBanner);
  EXPECT_EQ(ListNames(dir.path()), std::vector<std::string>{"a.lmk"});
}

// With one argument the output name is the input's with its extension (from
// the first dot of the last component) replaced by ".asc".
TEST(LmkTextDriver, OneArgumentDerivesTheOutputName) {
  struct Case {
    std::string input, output;
  } cases[] = {
      {"poi", "poi.asc"},
      {"./poi.lmk", "./poi.asc"},
      {"my.dir/poi.lmk", "my.dir/poi.asc"},
      {"my.dir/poi", "my.dir/poi.asc"},
      {"my.poi.lmk", "my.asc"},
      {"POI.LMK", "POI.asc"},
      {".lmk", ".asc"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directories(dir / "my.dir");
    WriteFileBytes(dir / c.input, LmkPoint(1, 2, "p"));
    ProcessResult r = RunProcess(LmkTextPath(), {c.input}, dir.path());
    EXPECT_EQ(r.status, 0) << c.input;
    EXPECT_EQ(r.output, kBanner + Converting(c.input, c.output)) << c.input;
    EXPECT_EQ(ReadFileBytes(dir / c.output),
              Header(c.input) + "   0.00001 ,    0.00002 , \"p\"\r\n" + Summary(1, 0, 0))
        << c.input;
  }
}

#if !defined(_WIN32)

struct WatchedRun {
  int status = -1;
  std::string output;
  bool waitedAfterNote = false;  // still running, blocked on its input, after the note
  bool timedOut = false;         // printed nothing and did not end for a long time
  bool noTerminal = false;       // this machine gave no pseudo-terminal
};

// Runs LmkText with standard input a pipe that stays open and empty until the
// program has printed its note and has been seen still running a while
// later; then the pipe is closed, which would end a wait. `fileSizeLimit` > 0
// makes writes beyond that many bytes fail.
WatchedRun RunWithHeldInput(const std::vector<std::string>& args, const std::string& dir,
                            rlim_t fileSizeLimit = 0) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  std::string program = LmkTextPath();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || chdir(dir.c_str()) != 0) _exit(127);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    if (fileSizeLimit > 0) {
      // Ignored signals stay ignored across exec: an oversized write then
      // fails instead of killing the program.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  WatchedRun run;
  bool inputOpen = true;
  char buffer[4096];
  for (;;) {
    struct pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 20000) == 0) {
      run.timedOut = true;
    } else {
      ssize_t n = read(out[0], buffer, sizeof(buffer));
      if (n <= 0) break;
      run.output.append(buffer, static_cast<std::size_t>(n));
      std::size_t note = run.output.find("Note: ");
      if (!inputOpen || note == std::string::npos || run.output.find('\n', note) == std::string::npos) continue;
      usleep(300000);
      int status;
      run.waitedAfterNote = waitpid(pid, &status, WNOHANG) == 0;
      if (!run.waitedAfterNote) {
        // Ended by itself: collect what is left, keep the status.
        while ((n = read(out[0], buffer, sizeof(buffer))) > 0) run.output.append(buffer, static_cast<std::size_t>(n));
        close(out[0]);
        close(in[1]);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return run;
      }
    }
    if (inputOpen && (run.timedOut || run.waitedAfterNote)) {
      close(in[1]);
      inputOpen = false;
    }
  }
  close(out[0]);
  if (inputOpen) close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Nothing to convert is no failure. Standard input is a pipe whose writer
// stays open: the program ends at once after the note, without waiting.
TEST(LmkTextDriver, BatchInAnEmptyDirectoryNotes) {
  TempDir dir;
  WatchedRun r = RunWithHeldInput({}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kBanner + "Note: 0 files converted, 0 files failed\n");
  EXPECT_FALSE(r.waitedAfterNote);
  EXPECT_FALSE(r.timedOut);
}

// Both passes run in byte order of the names, the extension matches in any
// case and is shown lowered, and only an extension of exactly ".lmk" or
// ".lmq" counts. Everything converts: no note, no wait.
TEST(LmkTextDriver, BatchConvertsEveryOverlayFile) {
  TempDir dir;
  const std::string point = LmkPoint(1, 2, "p");
  WriteFileBytes(dir / "a.lmk", point);
  WriteFileBytes(dir / "POI.LMK", point);
  WriteFileBytes(dir / "Z.lmk", point);
  WriteFileBytes(dir / "b.Lmq", LmqPoint(11, 1, 2, "q"));
  WriteFileBytes(dir / "my.poi.lmk", point);
  WriteFileBytes(dir / "notes.txt", point);
  WriteFileBytes(dir / "lmk", point);
  std::filesystem::create_directory(dir / "x.lmk");
  const std::string d = RealPath(dir) + "/";
  WatchedRun r = RunWithHeldInput({}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.waitedAfterNote);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.output, kBanner + Converting(d + "POI.lmk", d + "POI.asc") + Converting(d + "Z.lmk", d + "Z.asc") +
                          Converting(d + "a.lmk", d + "a.asc") + Converting(d + "b.lmq", d + "b.asc"));
  const std::string pointText = "   0.00001 ,    0.00002 , \"p\"\r\n" + Summary(1, 0, 0);
  EXPECT_EQ(ReadFileBytes(dir / "POI.asc"), Header(d + "POI.lmk") + pointText);
  EXPECT_EQ(ReadFileBytes(dir / "a.asc"), Header(d + "a.lmk") + pointText);
  EXPECT_EQ(ReadFileBytes(dir / "b.asc"), Header(d + "b.lmq") + "   0.00001 ,    0.00002 , \"q\"\r\n" + Summary(1, 0, 0));
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"POI.LMK", "POI.asc", "Z.asc", "Z.lmk", "a.asc", "a.lmk",
                                                             "b.Lmq", "b.asc", "lmk", "my.poi.lmk", "notes.txt",
                                                             "x.lmk"}));
}

TEST(LmkTextDriver, BatchCountsExistingOutputsAsFailed) {
  TempDir dir;
  WriteFileBytes(dir / "a.lmk", LmkPoint(1, 2, "k"));
  WriteFileBytes(dir / "a.lmq", LmqPoint(11, 1, 2, "q"));
  const std::string d = RealPath(dir) + "/";
  WatchedRun r = RunWithHeldInput({}, dir.path());
  EXPECT_EQ(r.output, kBanner + Converting(d + "a.lmk", d + "a.asc") + Converting(d + "a.lmq", d + "a.asc") +
                          "\tAlready exists: " + d + "a.asc\n" + "Note: 1 files converted, 1 files failed\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.waitedAfterNote);
  EXPECT_EQ(ReadFileBytes(dir / "a.asc"), Header(d + "a.lmk") + "   0.00001 ,    0.00002 , \"k\"\r\n" + Summary(1, 0, 0));
}

// A fatal record ends the whole batch at that file: no note, no wait, the
// files after it stay unconverted, the LMQ pass does not run.
TEST(LmkTextDriver, BatchEndsAtAnUnreadableFile) {
  TempDir dir;
  WriteFileBytes(dir / "a.lmk", LmkPoint(1, 2, "p"));
  WriteFileBytes(dir / "b.lmk", LmkRecord(7, 6, "x"));
  WriteFileBytes(dir / "c.lmk", LmkPoint(1, 2, "p"));
  WriteFileBytes(dir / "d.lmq", "");
  const std::string d = RealPath(dir) + "/";
  WatchedRun r = RunWithHeldInput({}, dir.path());
  EXPECT_EQ(r.status, Status(-6));
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.output, kBanner + Converting(d + "a.lmk", d + "a.asc") + Converting(d + "b.lmk", d + "b.asc") +
                          "Record type unknown in this version of LmkText\n");
  EXPECT_TRUE(FileExists(dir / "b.asc"));
  EXPECT_FALSE(FileExists(dir / "c.asc"));
  EXPECT_FALSE(FileExists(dir / "d.asc"));
}

// The existence test comes first: the output stays untouched even when the
// input is missing or is the output itself.
TEST(LmkTextDriver, ExistingOutputIsNeverReplaced) {
  TempDir dir;
  WriteFileBytes(dir / "poi.asc", "mine");
  WatchedRun missingInput = RunWithHeldInput({"poi.lmk"}, dir.path());
  EXPECT_EQ(missingInput.status, 1);
  EXPECT_EQ(missingInput.output, kBanner + Converting("poi.lmk", "poi.asc") + "\tAlready exists: poi.asc\n" +
                                     "Note: 0 files converted, 1 files failed\n");
  EXPECT_FALSE(missingInput.waitedAfterNote);

  const std::string overlay = LmkPoint(1, 2, "p");
  WriteFileBytes(dir / "a.lmk", overlay);
  WatchedRun sameName = RunWithHeldInput({"a.lmk", "a.lmk"}, dir.path());
  EXPECT_EQ(sameName.status, 1);
  EXPECT_EQ(sameName.output, kBanner + Converting("a.lmk", "a.lmk") + "\tAlready exists: a.lmk\n" +
                                 "Note: 0 files converted, 1 files failed\n");
  EXPECT_FALSE(sameName.waitedAfterNote);
  EXPECT_EQ(ReadFileBytes(dir / "poi.asc"), "mine");
  EXPECT_EQ(ReadFileBytes(dir / "a.lmk"), overlay);
}

// Runs LmkText with a pseudo-terminal as standard input. Once the note has
// been printed and the program is still running 300 ms later, one line is
// typed, which must end the wait.
WatchedRun RunOnTerminal(const std::vector<std::string>& args, const std::string& dir) {
  WatchedRun run;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    run.noTerminal = true;
    return run;
  }
  std::string slave = ptsname(master);
  int out[2];
  if (pipe(out) != 0) return run;
  std::string program = LmkTextPath();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0 || chdir(dir.c_str()) != 0) _exit(127);
    close(out[0]);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  bool typed = false;
  char buffer[4096];
  for (;;) {
    struct pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 20000) == 0) {
      run.timedOut = true;
      break;
    }
    ssize_t n = read(out[0], buffer, sizeof(buffer));
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
    std::size_t note = run.output.find("Note: ");
    if (typed || note == std::string::npos || run.output.find('\n', note) == std::string::npos) continue;
    usleep(300000);
    int status;
    run.waitedAfterNote = waitpid(pid, &status, WNOHANG) == 0;
    if (!run.waitedAfterNote) break;
    typed = write(master, "x\n", 2) == 2;
  }
  if (run.timedOut) kill(pid, SIGKILL);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// At a terminal the note is followed by the wait for a key; the status
// still tells failure from success.
TEST(LmkTextDriver, WaitsForAKeyOnlyAtATerminal) {
  TempDir dir;
  WriteFileBytes(dir / "x.lmk", LmkPoint(1, 2, "p"));
  WriteFileBytes(dir / "x.asc", "mine");
  WatchedRun failed = RunOnTerminal({"x.lmk"}, dir.path());
  // A chroot or container without /dev/pts has no terminal to run on.
  if (failed.noTerminal) GTEST_SKIP() << "no pseudo-terminal on this machine";
  EXPECT_TRUE(failed.waitedAfterNote);
  EXPECT_FALSE(failed.timedOut);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.output, kBanner + Converting("x.lmk", "x.asc") + "\tAlready exists: x.asc\n" +
                               "Note: 0 files converted, 1 files failed\n");

  TempDir empty;
  WatchedRun nothing = RunOnTerminal({}, empty.path());
  EXPECT_TRUE(nothing.waitedAfterNote);
  EXPECT_EQ(nothing.status, 0);

  // Everything converted: no note, no wait, even at a terminal.
  WatchedRun converted = RunOnTerminal({"x.lmk", "y.asc"}, dir.path());
  EXPECT_FALSE(converted.waitedAfterNote);
  EXPECT_EQ(converted.status, 0);
  EXPECT_EQ(converted.output, kBanner + Converting("x.lmk", "y.asc"));
}

// In a script the note takes no byte from the input the caller reads next,
// be it a pipe (`printf abc | sh -c 'LmkText x.lmk; cat'`) or a file.
TEST(LmkTextDriver, NoteInAScriptTakesNothingFromItsInput) {
  TempDir dir;
  WriteFileBytes(dir / "x.lmk", LmkPoint(1, 2, "p"));
  WriteFileBytes(dir / "x.asc", "mine");
  std::string run = "'";
  run += LmkTextPath();
  run += "' x.lmk; echo \"status $?\"; cat";
  struct Case {
    const char* what;
    std::string script;
    std::string input;  // the file that is standard input of the shell
  } cases[] = {
      {"a pipe", "printf abc | { " + run + "; }", ""},
      {"a file", run, "abc"},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunProcess("/bin/sh", {"-c", c.script}, dir.path(), c.input);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.output, kBanner + Converting("x.lmk", "x.asc") + "\tAlready exists: x.asc\n" +
                            "Note: 0 files converted, 1 files failed\nstatus 1\nabc")
        << c.what;
  }
}

// A fatal status is kept even when the note would report failures: the
// batch ends at the unreadable file, without the note.
TEST(LmkTextDriver, FatalStatusOutranksFailedFiles) {
  TempDir dir;
  WriteFileBytes(dir / "a.lmk", LmkPoint(1, 2, "p"));
  WriteFileBytes(dir / "a.asc", "mine");
  WriteFileBytes(dir / "b.lmk", LmkRecord(7, 6, "x"));
  const std::string d = RealPath(dir) + "/";
  WatchedRun r = RunWithHeldInput({}, dir.path());
  EXPECT_EQ(r.status, Status(-6));
  EXPECT_EQ(r.output, kBanner + Converting(d + "a.lmk", d + "a.asc") + "\tAlready exists: " + d + "a.asc\n" +
                          Converting(d + "b.lmk", d + "b.asc") + "Record type unknown in this version of LmkText\n");
}

TEST(LmkTextDriver, FailedWriteEndsTheProgram) {
  TempDir dir;
  std::string overlay;
  for (int i = 0; i < 2000; ++i) overlay += LmkPoint(i, i, "point");
  WriteFileBytes(dir / "in.lmk", overlay);
  WatchedRun r = RunWithHeldInput({"in.lmk", "out.asc"}, dir.path(), 4096);
  EXPECT_EQ(r.status, Status(-1));
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.output, kBanner + Converting("in.lmk", "out.asc") + "Can't write to out.asc\n");
}

#endif  // !_WIN32

}  // namespace
}  // namespace lmk::test
