#include "lmk/lmq_reader.h"

#include <gtest/gtest.h>

#include "lib/io/file_reader.h"
#include "tests/support/test_source.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

struct Read {
  int type;
  int bodyLength;
  std::uint64_t offset;
};

std::vector<Read> ReadAll(const std::string& bytes) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "f.lmq", bytes);
  FileReader file;
  EXPECT_TRUE(file.Open(dir / "f.lmq"));
  LmqReader reader(&file);
  LmqRecord record;
  std::vector<Read> records;
  while (reader.Next(&record)) records.push_back({record.type, record.bodyLength, record.offset});
  return records;
}

TEST(LmqReader, HeadBytes) {
  struct Case {
    unsigned char b0, b1;
    int type, bodyLength;
  } cases[] = {
      {0x01, 0x0D, 1, 13},    {0x0B, 0x09, 11, 9},     {0x00, 0x00, 0, 0},
      {0x31, 0x10, 1, 784},   {0xF0, 0xFF, 0, 4095},   {0x1B, 0x0C, 11, 268},
  };
  for (const Case& c : cases) {
    std::string bytes = {static_cast<char>(c.b0), static_cast<char>(c.b1)};
    bytes += std::string(static_cast<std::size_t>(c.bodyLength), 'z');
    bytes += "\x0b\x08" + std::string(8, '\0');  // the next record follows right after
    std::vector<Read> records = ReadAll(bytes);
    ASSERT_EQ(2u, records.size()) << int(c.b0);
    EXPECT_EQ(c.type, records[0].type);
    EXPECT_EQ(c.bodyLength, records[0].bodyLength);
    EXPECT_EQ(11, records[1].type);
    EXPECT_EQ(static_cast<std::uint64_t>(c.bodyLength + 2), records[1].offset);
  }
}

TEST(LmqReader, ShortFilesHoldNoRecord) {
  EXPECT_TRUE(ReadAll("").empty());
  EXPECT_TRUE(ReadAll("\x01").empty());
  // A record cut short inside its body ends the data.
  EXPECT_EQ(1u, ReadAll(std::string("\x00\x01z\x01\x0d", 5) + "abc").size());
}

TEST(LmqReader, PointFields) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "f.lmq", std::string("\x01\x0d\x22\xc8\0\0\xc0\xfc\x07\0ABCD\0", 15) +
                                          std::string("\x0b\x03\x01\x02\x03", 5) +
                                          std::string("\x0b\x0a\x01\0\0\0\x02\0\0\0XY", 12));
  FileReader file;
  ASSERT_TRUE(file.Open(dir / "f.lmq"));
  LmqReader reader(&file);
  LmqRecord record;
  ASSERT_TRUE(reader.Next(&record));
  LmqPoint p = DecodeLmqPoint(record);
  EXPECT_EQ(51234, p.x);
  EXPECT_EQ(523456, p.y);
  EXPECT_EQ("ABCD", std::string(p.name, p.nameLength));
  // A body too short for its coordinates: the missing bytes read as zero.
  ASSERT_TRUE(reader.Next(&record));
  p = DecodeLmqPoint(record);
  EXPECT_EQ(0x030201, p.x);
  EXPECT_EQ(0, p.y);
  EXPECT_EQ(0u, p.nameLength);
  // A name without its zero byte ends at the end of the body.
  ASSERT_TRUE(reader.Next(&record));
  p = DecodeLmqPoint(record);
  EXPECT_EQ("XY", std::string(p.name, p.nameLength));
}

// The end of the data is no error; a failing read is, wherever it falls.
TEST(LmqReader, ReadErrorsAreToldApartFromTheEnd) {
  const std::string bytes = std::string("\x0b\x09", 2) + std::string(9, '\0') + std::string("\0\3" "abc", 5);
  for (std::int64_t failAt : {-1, 0, 1, 5, 12}) {
    test::TestSource source(bytes, failAt);
    LmqReader reader(&source);
    LmqRecord record;
    int n = 0;
    while (reader.Next(&record)) ++n;
    EXPECT_EQ(n, failAt < 0 ? 2 : failAt < 11 ? 0 : 1) << failAt;
    EXPECT_EQ(reader.error().kind, failAt < 0 ? ErrorKind::kNone : ErrorKind::kRead) << failAt;
  }
}

}  // namespace
}  // namespace lmk
