#include "lmk/byte_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lmk/byte_sink.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

// Both kinds of source read, seek and measure alike; both kinds of sink keep
// every byte.
TEST(ByteSources, FileAndMemoryReadSeekAndMeasureAlike) {
  test::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);

  FileSink sink;
  ASSERT_FALSE(sink.Open(dir / "data"));
  ASSERT_FALSE(sink.Write(bytes.data(), 100));
  ASSERT_FALSE(sink.Write(bytes.data() + 100, bytes.size() - 100));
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
    ASSERT_TRUE(source->Seek(bytes.size() - 3));
    EXPECT_EQ(source->Read(piece, 10), 3u);  // the end, not an error
    EXPECT_FALSE(source->readError());
    EXPECT_EQ(source->Read(piece, 10), 0u);
  }

  MemorySink memorySink;
  ASSERT_FALSE(memorySink.Write(bytes.data(), bytes.size()));
  EXPECT_EQ(memorySink.bytes(), bytes);

  FileSource missing;
  Error e = missing.Open(dir / "missing");
  EXPECT_EQ(e.kind, ErrorKind::kOpen);
  EXPECT_NE(e.reason.find("missing"), std::string::npos);
  FileSink nowhere;
  EXPECT_EQ(nowhere.Open(dir / "no/such").kind, ErrorKind::kOpen);
  EXPECT_TRUE(nowhere.Write("x", 1));  // an error: nothing open
}

// The name holds the old file until Commit, then the whole new one; nothing
// else is left in the directory either way.
TEST(ByteSinks, ReplacingFileSinkChangesTheNameOnlyAtCommit) {
  struct Case {
    const char* what;
    const char* before;  // the file's bytes before, or null for none
    bool commit;
    const char* after;  // its bytes after, or null for none
  };
  const Case cases[] = {
      {"a new file", nullptr, true, "new bytes"},
      {"a file replaced", "old", true, "new bytes"},
      {"no commit", "old", false, "old"},
      {"no commit, no file", nullptr, false, nullptr},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    if (c.before) test::WriteFileBytes(dir / "pois.lmk", c.before);
    {
      ReplacingFileSink sink;
      ASSERT_FALSE(sink.Open(dir / "pois.lmk")) << c.what;
      ASSERT_FALSE(sink.Write("new bytes", 9));
      if (c.before) {
        EXPECT_EQ(test::ReadFileBytes(dir / "pois.lmk"), c.before) << c.what;
      }
      if (c.commit) {
        EXPECT_FALSE(sink.Commit()) << c.what;
        EXPECT_EQ(sink.Commit().kind, ErrorKind::kWrite) << c.what;  // once only
      }
    }
    EXPECT_EQ(test::ListNames(dir.path()), c.after ? std::vector<std::string>{"pois.lmk"} : std::vector<std::string>{})
        << c.what;
    if (c.after) {
      EXPECT_EQ(test::ReadFileBytes(dir / "pois.lmk"), c.after) << c.what;
    }
  }
  test::TempDir dir;
  ReplacingFileSink nowhere;
  EXPECT_EQ(nowhere.Open(dir / "no/such").kind, ErrorKind::kOpen);
  EXPECT_TRUE(nowhere.Write("x", 1));  // an error: nothing open
  EXPECT_EQ(nowhere.Commit().kind, ErrorKind::kWrite);
}

}  // namespace
}  // namespace lmk
