#include "lmk/byte_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>
#endif

#include "lib/platform/platform.h"
#include "lmk/box_query.h"
#include "lmk/byte_sink.h"
#include "lmk/lmk_reader.h"
#include "lmk/lmq_reader.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

// Both kinds of source read at any offset and measure alike; both kinds of
// sink keep every byte.
TEST(ByteSources, FileAndMemoryReadAtAnyOffsetAndMeasureAlike) {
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
  EXPECT_TRUE(file.isOpen());
  EXPECT_FALSE(file.isStream());
  MemorySource memory(bytes);
  for (ByteSource* source : {static_cast<ByteSource*>(&file), static_cast<ByteSource*>(&memory)}) {
    EXPECT_EQ(source->Size(), static_cast<std::int64_t>(bytes.size()));
    struct Case {
      std::uint64_t offset;
      std::size_t n, got;
    } cases[] = {
        {150000, 10, 10}, {5, 10, 10}, {0, bytes.size(), bytes.size()},  // anywhere, in any order
        {bytes.size() - 3, 10, 3},                                       // the end, not an error
        {bytes.size(), 10, 0}, {bytes.size() + 1000, 10, 0},             // at or past it
    };
    for (const Case& c : cases) {
      std::string piece(c.n, '?');
      Result<std::size_t> got = source->ReadAt(c.offset, piece.data(), c.n);
      ASSERT_TRUE(got.ok()) << got.error().reason;
      ASSERT_EQ(*got, c.got) << c.offset;
      EXPECT_EQ(piece.substr(0, c.got), bytes.substr(std::min<std::size_t>(c.offset, bytes.size()), c.got));
    }
  }
  // Moved, the file goes along; what it was moved from reads nothing.
  FileSource moved(std::move(file));
  char byte = 0;
  EXPECT_EQ(*moved.ReadAt(7, &byte, 1), 1u);
  EXPECT_EQ(byte, bytes[7]);
  EXPECT_EQ(file.ReadAt(7, &byte, 1).error().kind, ErrorKind::kRead);  // NOLINT: use after move on purpose
  moved.Close();
  EXPECT_FALSE(moved.isOpen());
  EXPECT_EQ(moved.Size(), -1);
  EXPECT_EQ(moved.ReadAt(0, &byte, 1).error().kind, ErrorKind::kRead);

  MemorySink memorySink;
  ASSERT_FALSE(memorySink.Write(bytes.data(), bytes.size()));
  EXPECT_EQ(memorySink.bytes(), bytes);

  FileSink nowhere;
  Error refused = nowhere.Open(dir / "no/such");
  EXPECT_EQ(refused.kind, ErrorKind::kOpen);
  EXPECT_NE(refused.reason.find(": "), std::string::npos) << "the system's words: " << refused.reason;
  EXPECT_TRUE(nowhere.Write("x", 1));  // an error: nothing open
}

#if defined(__linux__)
// A sink that cannot take its bytes says why, in the system's words: a full
// disk is not the same fault as a missing directory.
TEST(ByteSinks, FailedWriteTellsTheSystemsReason) {
  FileSink full;
  ASSERT_FALSE(full.Open("/dev/full"));
  std::string bytes(3 << 20, 'x');  // more than the buffer: written at once
  Error written = full.Write(bytes.data(), bytes.size());
  Error closed = full.Close();
  EXPECT_EQ(written.kind, ErrorKind::kWrite);
  EXPECT_EQ(closed.kind, ErrorKind::kWrite);
  EXPECT_NE(written.reason.find("/dev/full: "), std::string::npos) << written.reason;
  EXPECT_NE(closed.reason.find("/dev/full: "), std::string::npos) << closed.reason;
}
#endif

// A file that cannot be opened says so at once, in the system's words; a
// directory, a device or a socket is refused at the open, not at the first
// read (/dev/zero would read for ever), a link to one as well.
TEST(ByteSources, FileSourceRefusesWhatItCannotReadAtTheOpen) {
  test::TempDir dir;
  ASSERT_TRUE(CreateDirectoryExclusive(dir / "sub"));
  struct Case {
    std::string path;
    std::string says;
  } cases[] = {
      {dir / "missing", "missing: "},
      {dir / "sub", "sub: is a directory"},
      {dir.path(), ": is a directory"},
#if !defined(_WIN32)
      {"/dev/zero", "/dev/zero: is a device"},
      {"/dev/null", "/dev/null: is a device"},
      {dir / "zero.lmk", "zero.lmk: is a device"},
      {dir / "socket", "socket: is a socket"},
#endif
  };
#if !defined(_WIN32)
  ASSERT_EQ(0, ::symlink("/dev/zero", (dir / "zero.lmk").c_str()));
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string socketPath = dir / "socket";
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<const struct sockaddr*>(&address), sizeof(address)));
#endif
  for (const Case& c : cases) {
    FileSource source;
    Error e = source.Open(c.path);
    EXPECT_EQ(e.kind, ErrorKind::kOpen) << c.path;
    EXPECT_NE(e.reason.find(c.says), std::string::npos) << e.reason;
    // The system's words follow the name.
    if (c.says.back() == ' ') {
      EXPECT_GT(e.reason.size(), e.reason.find(c.says) + c.says.size()) << e.reason;
    }
    EXPECT_FALSE(source.isOpen());
    char byte;
    EXPECT_EQ(source.ReadAt(0, &byte, 1).error().kind, ErrorKind::kRead);
  }
#if !defined(_WIN32)
  ::close(listener);
#endif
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

#if !defined(_WIN32)
// A FIFO fed by a thread of the test. FileSource::Open waits for the
// writer, which the thread's open of the FIFO for writing brings.
class Fifo {
 public:
  Fifo(const test::TempDir& dir, const std::string& bytes) : path_(dir / "fifo") {
    EXPECT_EQ(0, ::mkfifo(path_.c_str(), 0600));
    writer_ = std::thread([this, bytes] {
      int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      EXPECT_GE(fd, 0);
      std::size_t done = 0;
      while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) break;  // the reader went: EPIPE
        done += static_cast<std::size_t>(put);
      }
      ::close(fd);
    });
    EXPECT_FALSE(source_.Open(path_)) << path_;
  }
  ~Fifo() {
    source_.Close();  // a writer still blocked gets EPIPE
    writer_.join();
  }
  FileSource& source() { return source_; }

 private:
  std::string path_;
  FileSource source_;
  std::thread writer_;
};

// A FIFO opens as a stream: no length, read to its end in rising offsets,
// passed-over bytes read and dropped, with the results of the same bytes in
// memory; an offset behind what was read is refused.
TEST(ByteSources, AFifoIsReadAsAStream) {
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<test::TestPoint> points = test::UniformWorldPoints(20000, 5);
  const std::string overlay = test::ReferenceOverlay(points);
  ASSERT_GT(overlay.size(), 400000u);  // far more than a pipe holds
  MemorySource memory(overlay);

  auto walk = [](ByteSource* source, LmkReadMode mode) {
    LmkReader reader(source, mode);
    std::string text;
    LmkRecord r;
    for (;;) {
      Result<bool> next = reader.Next(&r);
      if (!next.ok()) return "fault " + next.error().reason;
      if (!*next) break;
      text += std::to_string(r.offset) + " " + std::to_string(r.depth) + " " + std::to_string(r.x) + " " +
              std::string(r.name) + "\n";
    }
    return text + std::to_string(reader.bytesRead());
  };
  for (LmkReadMode mode : {LmkReadMode::kStrict, LmkReadMode::kLenient}) {
    test::TempDir dir;
    Fifo fifo(dir, overlay);
    EXPECT_TRUE(fifo.source().isStream());
    EXPECT_EQ(fifo.source().Size(), -1);
    EXPECT_EQ(walk(&fifo.source(), mode), walk(&memory, mode));
  }
  {
    // A query passes over most of the stream, which is read all the same.
    test::TempDir dir;
    Fifo fifo(dir, overlay);
    const ClosedBox box{0, 0, 3000000, 3000000};
    auto query = [&](ByteSource* source) {
      BoxQuery q(source, box);
      std::vector<std::int64_t> offsets;
      LmkRecord r;
      for (;;) {
        Result<bool> next = q.Next(&r);
        EXPECT_TRUE(next.ok()) << next.error().reason;
        if (!next.ok() || !*next) break;
        offsets.push_back(r.offset);
      }
      return offsets;
    };
    std::vector<std::int64_t> expected = query(&memory);
    EXPECT_GT(expected.size(), 10u);
    EXPECT_EQ(query(&fifo.source()), expected);
    // Behind what was read: refused, not read as something else.
    char byte;
    EXPECT_EQ(fifo.source().ReadAt(0, &byte, 1).error().kind, ErrorKind::kSeek);
  }
  {
    test::TempDir dir;
    std::string lmq;
    for (int i = 0; i < 30000; ++i) {
      std::string name = std::to_string(i);
      lmq += test::LmqPoint(i % 2 ? 1 : 11, i, -i, name);
    }
    lmq += "\x0b";  // a head cut short
    Fifo fifo(dir, lmq);
    LmqReader reader(&fifo.source());
    LmqRecord r;
    int n = 0;
    for (;;) {
      Result<bool> next = reader.Next(&r);
      ASSERT_TRUE(next.ok()) << next.error().reason;
      if (!*next) break;
      ++n;
    }
    EXPECT_EQ(n, 30000);
    EXPECT_TRUE(reader.cutShort());
    EXPECT_EQ(reader.dataEnd(), lmq.size());
  }
}
#endif  // !_WIN32

}  // namespace
}  // namespace lmk
