#include "lmk/lmq_reader.h"

#include <gtest/gtest.h>

#include "tests/support/test_source.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

struct Read {
  int type;
  int bodyLength;
  std::uint64_t offset;
};

struct Walk {
  std::vector<Read> records;
  bool cutShort = false;
  std::uint64_t position = 0;
  std::uint64_t dataEnd = 0;
};

Walk ReadAll(ByteSource* source, std::uint64_t start = 0) {
  LmqReader reader(source, start);
  LmqRecord record;
  Walk walk;
  for (;;) {
    Result<bool> next = reader.Next(&record);
    EXPECT_TRUE(next.ok()) << next.error().reason;
    if (!next.ok() || !*next) break;
    walk.records.push_back({record.type, record.bodyLength, record.offset});
  }
  walk.cutShort = reader.cutShort();
  walk.position = reader.position();
  walk.dataEnd = reader.dataEnd();
  return walk;
}

// Through a file, as a stream, and from memory alike.
std::vector<Walk> ReadEveryWay(const std::string& bytes, std::uint64_t start = 0) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "f.lmq", bytes);
  FileSource file;
  EXPECT_FALSE(file.Open(dir / "f.lmq"));
  test::TestSource stream(bytes, -1, test::TestSource::Kind::kStream);
  MemorySource memory(bytes);
  return {ReadAll(&file, start), ReadAll(&stream, start), ReadAll(&memory, start)};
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
    for (const Walk& walk : ReadEveryWay(bytes)) {
      ASSERT_EQ(2u, walk.records.size()) << int(c.b0);
      EXPECT_EQ(c.type, walk.records[0].type);
      EXPECT_EQ(c.bodyLength, walk.records[0].bodyLength);
      EXPECT_EQ(11, walk.records[1].type);
      EXPECT_EQ(static_cast<std::uint64_t>(c.bodyLength + 2), walk.records[1].offset);
      EXPECT_FALSE(walk.cutShort);
    }
    // From the second record on.
    for (const Walk& walk : ReadEveryWay(bytes, static_cast<std::uint64_t>(c.bodyLength + 2))) {
      ASSERT_EQ(1u, walk.records.size());
      EXPECT_EQ(static_cast<std::uint64_t>(c.bodyLength + 2), walk.records[0].offset);
    }
  }
}

// A record cut short ends the data, and the reader tells where.
TEST(LmqReader, ShortFilesEndTheData) {
  struct Case {
    std::string bytes;
    std::size_t records;
    bool cutShort;
    std::uint64_t position, dataEnd;
  } cases[] = {
      {"", 0, false, 0, 0},
      {"\x01", 0, true, 0, 1},
      {std::string("\x00\x01z\x01\x0d", 5) + "abc", 1, true, 3, 8},
      {std::string("\x00\x01z", 3), 1, false, 3, 3},
  };
  for (const Case& c : cases) {
    for (const Walk& walk : ReadEveryWay(c.bytes)) {
      EXPECT_EQ(c.records, walk.records.size()) << c.bytes.size();
      EXPECT_EQ(c.cutShort, walk.cutShort) << c.bytes.size();
      EXPECT_EQ(c.position, walk.position) << c.bytes.size();
      if (c.cutShort) {
        EXPECT_EQ(c.dataEnd, walk.dataEnd) << c.bytes.size();
      }
    }
  }
}

TEST(LmqReader, PointFields) {
  const std::string bytes = std::string("\x01\x0d\x22\xc8\0\0\xc0\xfc\x07\0ABCD\0", 15) +
                            std::string("\x0b\x03\x01\x02\x03", 5) +
                            std::string("\x0b\x0a\x01\0\0\0\x02\0\0\0XY", 12) + std::string("\x0b\x00", 2);
  MemorySource source(bytes);
  LmqReader reader(&source);
  LmqRecord record;
  ASSERT_TRUE(*reader.Next(&record));
  LmqPoint p = DecodeLmqPoint(record);
  EXPECT_EQ(51234, p.x);
  EXPECT_EQ(523456, p.y);
  EXPECT_EQ("ABCD", std::string(p.name, p.nameLength));
  // A body too short for its coordinates: the missing bytes read as zero,
  // whatever follows the body.
  ASSERT_TRUE(*reader.Next(&record));
  p = DecodeLmqPoint(record);
  EXPECT_EQ(0x030201, p.x);
  EXPECT_EQ(0, p.y);
  EXPECT_EQ(0u, p.nameLength);
  // A name without its zero byte ends at the end of the body.
  ASSERT_TRUE(*reader.Next(&record));
  p = DecodeLmqPoint(record);
  EXPECT_EQ("XY", std::string(p.name, p.nameLength));
  ASSERT_TRUE(*reader.Next(&record));
  p = DecodeLmqPoint(record);
  EXPECT_EQ(0, p.x);
  EXPECT_EQ(0, p.y);
}

// Records that no reader gave, as a caller may make them: those without a
// body decode to a point at 0, 0 without a name, whatever the length says.
TEST(LmqReader, DecodesRecordsWithoutABody) {
  const unsigned char body[] = {1, 0, 0, 0, 2, 0, 0, 0, 'N'};
  struct Case {
    const char* what;
    const unsigned char* body;
    int length;
    std::int32_t x, y;
    std::string name;
  } cases[] = {
      {"default record", nullptr, 0, 0, 0, ""},
      {"no body, a length", nullptr, 12, 0, 0, ""},
      {"negative length", body, -1, 0, 0, ""},
      {"length 0", body, 0, 0, 0, ""},
      {"part of x", body, 1, 1, 0, ""},
      {"whole point", body, 9, 1, 2, "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LmqRecord record;
    record.type = kLmqPoint5;
    record.body = c.body;
    record.bodyLength = c.length;
    LmqPoint p = DecodeLmqPoint(record);
    EXPECT_EQ(c.x, p.x);
    EXPECT_EQ(c.y, p.y);
    EXPECT_EQ(c.name, std::string(p.name, p.nameLength));
  }
  EXPECT_EQ(0u, DecodeLmqPoint(LmqRecord()).nameLength);
}

// The end of the data is no error; a failing read is, wherever it falls.
TEST(LmqReader, ReadErrorsAreToldApartFromTheEnd) {
  const std::string bytes = std::string("\x0b\x09", 2) + std::string(9, '\0') + std::string("\0\3" "abc", 5);
  for (std::int64_t failAt : {-1, 0, 1, 5, 12}) {
    test::TestSource source(bytes, failAt);
    LmqReader reader(&source);
    LmqRecord record;
    Result<bool> next = false;
    int n = 0;
    for (;;) {
      next = reader.Next(&record);
      if (!next.ok() || !*next) break;
      ++n;
    }
    // The first read takes the whole file ahead.
    EXPECT_EQ(n, failAt < 0 ? 2 : 0) << failAt;
    EXPECT_EQ(next.ok(), failAt < 0) << failAt;
    EXPECT_EQ(reader.error().kind, failAt < 0 ? ErrorKind::kNone : ErrorKind::kRead) << failAt;
  }
}

}  // namespace
}  // namespace lmk
