// The three programs with inputs that are no regular files: a FIFO is read
// as a stream to its end and gives what the same bytes in a file give (the
// same output, files and status), whether its writer comes before the
// program or after it; a device or a socket is refused at the open with the
// program's own message. Every run is under a time limit, so a program that
// waits or reads for ever fails the test instead of stopping it.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/fifo_feeder.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

using std::chrono::milliseconds;

// Long enough for the program to open the FIFO before its writer does.
constexpr milliseconds kLateWriter{300};

const std::string kTextBanner = "LmkText version 1.1\nUsage:\n\tLmkText [filename.LMx] [output-file]\n";

// What a run leaves: its status, its output (standard error included) and
// every file of its directory but the input, with their bytes.
struct Outcome {
  int status = -1;
  std::string output;
  std::map<std::string, std::string> files;
};

void ExpectSame(const Outcome& file, const Outcome& fifo) {
  EXPECT_EQ(file.status, fifo.status);
  EXPECT_EQ(file.output, fifo.output);
  EXPECT_EQ(file.files.size(), fifo.files.size());
  for (const auto& [name, bytes] : file.files) {
    auto found = fifo.files.find(name);
    if (found == fifo.files.end()) {
      ADD_FAILURE() << name << " is missing after the FIFO run";
    } else {
      EXPECT_TRUE(bytes == found->second) << name << " differs";
    }
  }
}

Outcome RunIn(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
              const std::string& input) {
  ChildOptions options;
  options.timeoutSeconds = 60;  // a hang shows as a kill
  LimitedResult r = RunChild(program, args, dir.path(), options);
  Outcome outcome{r.status, r.output, {}};
  for (const std::string& name : ListNames(dir.path())) {
    if (name != input) outcome.files[name] = ReadFileBytes(dir / name);
  }
  return outcome;
}

// Runs `program` on `input` holding `bytes`, first as a regular file, then as
// a FIFO fed with them, each time in an empty directory, and compares.
void ExpectFifoReadsAsFile(const std::string& program, const std::vector<std::string>& args,
                           const std::string& input, const std::string& bytes, milliseconds delay) {
  Outcome file;
  {
    TempDir dir;
    WriteFileBytes(dir / input, bytes);
    file = RunIn(dir, program, args, input);
  }
  TempDir dir;
  FifoFeeder feeder(dir / input, bytes, delay);
  Outcome fifo = RunIn(dir, program, args, input);
  feeder.Finish();
  ExpectSame(file, fifo);
}

std::string LmqPoints(int count) {
  std::string lmq;
  for (int i = 0; i < count; ++i) {
    std::string name = std::to_string(i);
    lmq += LmqPoint(i % 2 ? 1 : 11, 1000 * (i % 300), -700 * (i % 200), name);
  }
  return lmq;
}

// More than the builder reads at once (a megabyte), with faulty lines among
// the points, so that the line numbers of its messages run across pieces.
std::string LargePoiText() {
  std::string text = PoiText(UniformWorldPoints(40000, 11, ExtraStrings::kSome));
  std::string faulty = "1, 2\n" + text.substr(0, text.size() / 2) + "200, 1, far\n" + text.substr(text.size() / 2) +
                       "x y\n";
  return faulty;
}

TEST(StreamInputs, LmkBuildReadsAFifoAsTheSameBytesInAFile) {
  const std::string text = LargePoiText();
  ASSERT_GT(text.size(), 2u << 20);
  const std::string lmq = LmqPoints(90000) + "\x0b";  // more than a megabyte, a head cut short at the end
  struct Case {
    std::string input, bytes;
  } cases[] = {
      {"in.asc", text},
      {"in.asc", "1 1 A\n2 2 B"},
      {"in.asc", ""},  // no point: no overlay, status 1
      {"in.lmq", lmq},
      {"in.lmq", ""},
  };
  for (const Case& c : cases) {
    for (milliseconds delay : {milliseconds(0), kLateWriter}) {
      SCOPED_TRACE(c.input + " of " + std::to_string(c.bytes.size()) + " bytes, writer after " +
                   std::to_string(delay.count()) + " ms");
      ExpectFifoReadsAsFile(LmkBuildPath(), {c.input, "out"}, c.input, c.bytes, delay);
    }
  }
}

TEST(StreamInputs, LmkTextReadsAFifoAsTheSameBytesInAFile) {
  const std::string overlay = ReferenceOverlay(UniformWorldPoints(50000, 3));
  ASSERT_GT(overlay.size(), 1u << 20);  // more than one of the reader's blocks
  struct Case {
    std::string input, bytes;
  } cases[] = {
      {"in.lmk", overlay},
      {"in.lmk", overlay.substr(0, overlay.size() - 5)},  // ends inside a record
      {"in.lmk", overlay.substr(0, 3)},                   // ends inside the first size field: -11
      {"in.lmk", ""},
      {"in.lmq", LmqPoints(30000) + "\x0b"},
  };
  for (const Case& c : cases) {
    for (milliseconds delay : {milliseconds(0), kLateWriter}) {
      SCOPED_TRACE(c.input + " of " + std::to_string(c.bytes.size()) + " bytes, writer after " +
                   std::to_string(delay.count()) + " ms");
      ExpectFifoReadsAsFile(LmkTextPath(), {c.input, "out.asc"}, c.input, c.bytes, delay);
    }
  }
}

// Every mode of LmkInfo needs the length first or more than one pass; a
// FIFO gives what the file gives, the size it prints included.
TEST(StreamInputs, LmkInfoReadsAFifoAsTheSameBytesInAFile) {
  const std::string overlay = ReferenceOverlay(UniformWorldPoints(60000, 5));
  ASSERT_GT(overlay.size(), 2u << 20);  // across the pieces a pipe is held in
  struct Case {
    std::string input, bytes;
  } inputs[] = {
      {"in.lmk", overlay},
      {"in.lmk", overlay.substr(0, overlay.size() / 3)},  // cut short: status 1
      {"in.lmk", ""},
      {"in.lmq", LmqPoints(2000)},
  };
  const std::vector<std::vector<std::string>> modes = {
      {},
      {"--check"},
      {"--points", "-10,-20,30,40"},
      {"--check", "--points", "-10,-20,30,40"},
      {"--json"},
      {"--json", "--check", "--points", "0,0,90,45"},
      {"--svg", "picture.svg"},
  };
  for (const Case& c : inputs) {
    for (std::size_t m = 0; m < modes.size(); ++m) {
      std::vector<std::string> args = modes[m];
      args.push_back(c.input);
      // The late writer for the summary; the writer first for the rest.
      milliseconds delay = m == 0 ? kLateWriter : milliseconds(0);
      SCOPED_TRACE(c.input + " of " + std::to_string(c.bytes.size()) + " bytes, mode " + std::to_string(m));
      ExpectFifoReadsAsFile(LmkInfoPath(), args, c.input, c.bytes, delay);
    }
  }
  // The size is the stream's own length.
  TempDir dir;
  FifoFeeder feeder(dir / "in.lmk", overlay);
  LimitedResult r = RunChild(LmkInfoPath(), {"in.lmk"}, dir.path());
  feeder.Finish();
  EXPECT_EQ(0, r.status) << r.output;
  std::string sizeLine = "\nsize          ";
  sizeLine += std::to_string(overlay.size());
  EXPECT_NE(r.output.find(sizeLine + " bytes"), std::string::npos) << r.output;
}

#if defined(__SANITIZE_ADDRESS__)
#define LMK_STREAM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LMK_STREAM_SANITIZED 1
#endif
#endif

// A pipe larger than the memory LmkInfo may take (ulimit -v) is one line
// that says so, with status 2; none of it passes for the whole file. Under
// a limit that rises in steps the program either does not start or says
// so; it never dies of the failure nor describes a part.
TEST(StreamInputs, LmkInfoSaysWhenAPipeDoesNotFitInMemory) {
#if defined(LMK_STREAM_SANITIZED)
  GTEST_SKIP() << "a sanitized program reserves terabytes of address space and starts under no such limit";
#else
  const std::string bytes(96u << 20, '\0');
  int refused = 0;
  for (long long limit = 8 << 20; limit <= 64 << 20; limit += 8 << 20) {
    SCOPED_TRACE(limit);
    TempDir dir;
    FifoFeeder feeder(dir / "big.lmq", bytes);
    ChildOptions options;
    options.addressSpaceLimit = limit;
    options.timeoutSeconds = 60;
    LimitedResult r = RunChild(LmkInfoPath(), {"big.lmq"}, dir.path(), options);
    feeder.Finish();
    if (r.status == 127 && r.output.rfind("LmkInfo: ", 0) != 0) {
      EXPECT_EQ(0, refused) << "a limit that let it start before stops it now";
      continue;
    }
    EXPECT_EQ(2, r.status) << r.output;
    const std::string start = "LmkInfo: big.lmq: not enough memory to hold the stream whole (";
    EXPECT_EQ(0u, r.output.find(start)) << r.output;
    EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << r.output;  // one line
    ++refused;
  }
  EXPECT_GT(refused, 0);
#endif
}

// A unix socket bound at `path`, closed with the object.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof(address.sun_path)));
    EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<const struct sockaddr*>(&address), sizeof(address))) << path;
  }
  ~BoundSocket() { ::close(fd_); }

 private:
  int fd_;
};

// /dev/zero would be read for ever, /dev/null as an empty file, a socket not
// at all: each is refused at the open, under every name the programs'
// kind rules look at, and nothing is written.
TEST(StreamInputs, DevicesAndSocketsAreRefusedAtTheOpen) {
  TempDir dir;
  BoundSocket socket(dir / "socket");
  const std::string targets[] = {"/dev/zero", "/dev/null", dir / "socket"};
  for (const std::string& target : targets) {
    const bool isSocket = target == dir / "socket";
    const std::string why = isSocket ? "is a socket, not an overlay file" : "is a device, not an overlay file";
    for (const char* extension : {".asc", ".lmq", ".lmk"}) {
      const std::string name = std::string("input") + extension;
      SCOPED_TRACE(name + " -> " + target);
      std::filesystem::remove(dir / name);
      ASSERT_EQ(0, ::symlink(target.c_str(), (dir / name).c_str()));
      const std::vector<std::string> before = ListNames(dir.path());
      ChildOptions options;
      options.timeoutSeconds = 30;

      LimitedResult build = RunChild(LmkBuildPath(), {name, "out"}, dir.path(), options);
      EXPECT_EQ(1, build.status);
      const bool lmq = std::string(extension) == ".lmq";
      EXPECT_EQ(LmkBuildPath() + " version 1.1\nINPUT:\n\t1) \"" + name + "\"  " +
                    (lmq ? "(LMQ file)" : "(ASC file)") +
                    "\nOUTPUT:\n\t1) \"out.lmk\"\n\t2) \"out.bmp\"\nError, could not open input file " + name +
                    "\n",
                build.output);

      LimitedResult text = RunChild(LmkTextPath(), {name, "out.asc"}, dir.path(), options);
      EXPECT_EQ(255, text.status);
      EXPECT_EQ(kTextBanner + "Converting " + name + " -> out.asc\nCan't open " + name + "\n", text.output);

      for (const std::vector<std::string>& mode :
           {std::vector<std::string>{}, {"--check"}, {"--points", "-180,-90,180,90"}, {"--json"}}) {
        std::vector<std::string> args = mode;
        args.push_back(name);
        LimitedResult info = RunChild(LmkInfoPath(), args, dir.path(), options);
        EXPECT_EQ(2, info.status);
        EXPECT_EQ("LmkInfo: " + name + ": " + why + "\n", info.output);
      }
      EXPECT_EQ(before, ListNames(dir.path()));  // no overlay, icon, text or work directory
    }
  }
  // The device named as it is.
  LimitedResult info = RunChild(LmkInfoPath(), {"/dev/zero"}, dir.path());
  EXPECT_EQ(2, info.status);
  EXPECT_EQ("LmkInfo: /dev/zero: is a device, not an overlay file\n", info.output);
}

// LmkText's batch over the current directory: a FIFO among the overlays is
// read as its bytes are, a device is refused as a named one is, which ends
// the batch with 255.
TEST(StreamInputs, BatchReadsAFifoAndRefusesADevice) {
  TempDir dir;
  const std::string overlay = OnePointFile({Point2(100, 50, "A")});
  WriteFileBytes(dir / "a.lmk", overlay);
  FifoFeeder feeder(dir / "b.lmk", overlay);
  ASSERT_EQ(0, ::symlink("/dev/zero", (dir / "c.lmk").c_str()));
  WriteFileBytes(dir / "d.lmk", overlay);  // after the device: never reached
  const std::string at = std::filesystem::canonical(dir.path()).string() + "/";
  ChildOptions options;
  options.timeoutSeconds = 30;
  LimitedResult r = RunChild(LmkTextPath(), {}, dir.path(), options);
  feeder.Finish();
  EXPECT_EQ(255, r.status);
  EXPECT_EQ(kTextBanner + "Converting " + at + "a.lmk -> " + at + "a.asc\nConverting " + at + "b.lmk -> " + at +
                "b.asc\nConverting " + at + "c.lmk -> " + at + "c.asc\nCan't open " + at + "c.lmk\n",
            r.output);
  const std::string a = ReadFileBytes(dir / "a.asc");
  std::string b = ReadFileBytes(dir / "b.asc");
  // The header names the file; the rest is the same.
  const std::string header = "; Readable locations in " + at;
  ASSERT_EQ(0u, b.find(header + "b.lmk"));
  b[header.size()] = 'a';
  EXPECT_EQ(a, b);
  EXPECT_EQ((std::vector<std::string>{"a.asc", "a.lmk", "b.asc", "b.lmk", "c.lmk", "d.lmk"}), ListNames(dir.path()));
}

}  // namespace
}  // namespace lmk::test

#endif  // !_WIN32
