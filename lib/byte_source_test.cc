/*
 * Writes a pattern through the sinks and reads it back through the sources, with one loop run over
 * both kinds of source, then tries paths that cannot be opened.
 */
#include "lmk/byte_source.h"

#include <gtest/gtest.h>

#include <string>

#include "lmk/byte_sink.h"
#include "tests/test_support.h"

namespace lmk {
namespace {

// Both kinds of source read, seek and measure alike; both kinds of sink keep
// every byte.
TEST(ByteSources, FileAndMemoryReadSeekAndMeasureAlike) {
  test::TempDir dir;
  std::string bytes;
  // The pattern repeats every 256 bytes, so the offsets sought below begin with different bytes
  // (144 at 150000, 35 at 5) and a seek that did not move would show.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);

  FileSink sink;
  ASSERT_FALSE(sink.Open(dir / "data"));
  ASSERT_TRUE(sink.Write(bytes.data(), 100));
  // A second call, so that the file must join two pieces in order.
  ASSERT_TRUE(sink.Write(bytes.data() + 100, bytes.size() - 100));
  ASSERT_FALSE(sink.Close());
  EXPECT_EQ(test::ReadFileBytes(dir / "data"), bytes);

  FileSource file;
  ASSERT_FALSE(file.Open(dir / "data"));
  MemorySource memory(bytes);
  for (ByteSource* source : {static_cast<ByteSource*>(&file), static_cast<ByteSource*>(&memory)}) {
    EXPECT_EQ(source->Size(), static_cast<std::int64_t>(bytes.size()));
    char piece[10];
    ASSERT_TRUE(source->Seek(150000));
    ASSERT_EQ(source->Read(piece, 10), 10u);
    EXPECT_EQ(std::string(piece, 10), bytes.substr(150000, 10));
    ASSERT_TRUE(source->Seek(5));
    ASSERT_EQ(source->Read(piece, 10), 10u);
    EXPECT_EQ(std::string(piece, 10), bytes.substr(5, 10));
    // Three bytes are left of the ten asked for: a short read first, then zero.
    ASSERT_TRUE(source->Seek(bytes.size() - 3));
    EXPECT_EQ(source->Read(piece, 10), 3u);  // the end, not an error
    EXPECT_FALSE(source->readError());
    EXPECT_EQ(source->Read(piece, 10), 0u);
  }

  MemorySink memorySink;
  ASSERT_TRUE(memorySink.Write(bytes.data(), bytes.size()));
  EXPECT_EQ(memorySink.bytes(), bytes);

  FileSource missing;
  Error e = missing.Open(dir / "missing");
  EXPECT_EQ(e.kind, ErrorKind::kOpen);
  EXPECT_NE(e.reason.find("missing"), std::string::npos);
  FileSink nowhere;
  EXPECT_EQ(nowhere.Open(dir / "no/such").kind, ErrorKind::kOpen);
  // The failed Open dropped its writer, so this Write is refused.
  EXPECT_FALSE(nowhere.Write("x", 1));
}

}  // namespace
}  // namespace lmk
