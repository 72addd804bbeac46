// File names that a shell or a careless parser would misread: blanks,
// quotes, a leading "-", glob and command characters, a line feed, bytes that
// are not UTF-8, and very long names. Both programs take each as a plain file
// name; nothing passes through a shell. POSIX only: most of these bytes are
// not allowed in Windows names.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/platform/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/lmk_checker.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

const std::vector<TestPoint> kPoints = {
    {100000, 200000, "A", "", ""},
    {-300000, 400000, "B b", "second", ""},
    {500000, -600000, "C", "", "third"},
};

// The names, as base names without an extension.
std::vector<std::string> TroublesomeNames() {
  return {
      "with  two spaces",
      "double\"quote",
      "single'quote",
      "-leading dash",
      "-",
      "star*",
      "semi;colon",
      "$(touch pwned)",
      "`touch pwned`",
      "new\nline",
      "\xff\xfe\x80 not utf-8 \xe9",
      std::string(200, 'n'),
      std::string(251, 'm'),  // with ".asc" the longest name a directory takes
  };
}

// The first line of LmkText's text for an input of this name.
std::string HeaderLine(const std::string& input) {
  std::string line = "; Readable locations in ";
  for (char c : input) {
    if (c == '\n') line += '\r';
    line += c;
  }
  return line + "\r\n";
}

// A text without its first line, the one that names the input.
std::string AfterFirstLine(const std::string& text) {
  std::size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(end + 1);
}

class HostileNames : public ::testing::Test {
 protected:
  LimitedResult Build(const std::vector<std::string>& args) {
    return RunChild(LmkBuildPath(), args, dir_.path());
  }
  LimitedResult Text(const std::vector<std::string>& args, const std::string& cwd = "") {
    ChildOptions options;
    options.input = "\n";
    return RunChild(LmkTextPath(), args, cwd.empty() ? dir_.path() : cwd, options);
  }
  void ExpectMade(const std::string& base) {
    EXPECT_EQ("", VerifyOverlay(ReadFileBytes(dir_ / base + ".lmk"), kPoints));
    EXPECT_EQ(382u, ReadFileBytes(dir_ / base + ".bmp").size());
  }
  // The text LmkText writes for the overlay of kPoints named `input`, made
  // from a file with a plain name.
  std::string ExpectedText(const std::string& input) {
    if (reference_.empty()) {
      TempDir plain;
      WriteFileBytes(plain / "r.asc", PoiText(kPoints));
      RunProcess(LmkBuildPath(), {"r.asc"}, plain.path());
      RunProcess(LmkTextPath(), {"r.lmk", "r.txt"}, plain.path());
      reference_ = AfterFirstLine(ReadFileBytes(plain / "r.txt"));
      EXPECT_NE(std::string::npos, reference_.find("  -3.00000 ,    4.00000 , \"B b\" , \"second\"\r\n"));
    }
    return HeaderLine(input) + reference_;
  }
  std::string reference_;
  TempDir dir_;
};

// Each name as the input (the outputs take it too), as the output given
// apart, and for LmkText as input and output.
TEST_F(HostileNames, AreUsedAsPlainFileNames) {
  const std::string text = PoiText(kPoints);
  WriteFileBytes(dir_ / "plain.asc", text);
  std::vector<std::string> expected{"plain.asc"};
  for (const std::string& name : TroublesomeNames()) {
    SCOPED_TRACE(Describe({0, 0, name, "", ""}));
    WriteFileBytes(dir_ / name + ".asc", text);
    // "--": a name may start with a dash.
    LimitedResult asInput = Build({"--", name + ".asc"});
    EXPECT_EQ(0, asInput.status) << asInput.output;
    EXPECT_NE(std::string::npos, asInput.output.find("INPUT:\n\t1) \"" + name + ".asc\"  (ASC file)\n"))
        << asInput.output;
    ExpectMade(name);

    std::string out = name.substr(0, 247) + " out";
    LimitedResult asOutput = Build({"plain.asc", out});
    EXPECT_EQ(0, asOutput.status) << asOutput.output;
    ExpectMade(out);

    std::string textName = out + ".txt";
    LimitedResult dump = Text({"--", name + ".lmk", textName});
    EXPECT_EQ(0, dump.status) << dump.output;
    EXPECT_EQ(ExpectedText(name + ".lmk"), ReadFileBytes(dir_ / textName));
    for (const std::string& made : {name + ".asc", name + ".lmk", name + ".bmp", out + ".lmk", out + ".bmp",
                                    textName}) {
      expected.push_back(made);
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, ListNames(dir_.path()));  // no "pwned", no work directory
}

// LmkText's batch mode finds the names through the directory listing and
// writes each text beside its overlay.
TEST_F(HostileNames, BatchConversionTakesThemFromTheListing) {
  TempDir batch;
  WriteFileBytes(dir_ / "p.asc", PoiText(kPoints));
  ASSERT_EQ(0, Build({"p.asc"}).status);
  std::string overlay = ReadFileBytes(dir_ / "p.lmk");
  std::vector<std::string> expected;
  for (const std::string& name : TroublesomeNames()) {
    WriteFileBytes(batch / name + ".lmk", overlay);
    expected.push_back(name + ".asc");
    expected.push_back(name + ".lmk");
  }
  LimitedResult r = Text({}, batch.path());
  EXPECT_EQ(0, r.status) << r.output;
  EXPECT_EQ(std::string::npos, r.output.find("Note:")) << r.output;
  // Batch names are full paths from the current directory, links resolved.
  std::string real = std::filesystem::canonical(batch.path()).string();
  for (const std::string& name : TroublesomeNames()) {
    SCOPED_TRACE(Describe({0, 0, name, "", ""}));
    EXPECT_EQ(ExpectedText(real + "/" + name + ".lmk"), ReadFileBytes(batch / name + ".asc"));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, ListNames(batch.path()));
}

// A path of more than 255 bytes through long directory names, and an output
// name one byte too long for its directory.
TEST_F(HostileNames, LongPaths) {
  std::string deep = std::string(200, 'd') + "/" + std::string(200, 'e');
  ASSERT_EQ(0, mkdir((dir_ / std::string(200, 'd')).c_str(), 0700));
  ASSERT_EQ(0, mkdir((dir_ / deep).c_str(), 0700));
  std::string base = deep + "/" + std::string(200, 'f');
  ASSERT_GT(base.size(), 600u);
  WriteFileBytes(dir_ / base + ".asc", PoiText(kPoints));
  LimitedResult build = Build({base + ".asc"});
  EXPECT_EQ(0, build.status) << build.output;
  ExpectMade(base);
  LimitedResult dump = Text({base + ".lmk", base + ".txt"});
  EXPECT_EQ(0, dump.status) << dump.output;
  EXPECT_EQ(ExpectedText(base + ".lmk"), ReadFileBytes(dir_ / base + ".txt"));
  EXPECT_EQ((std::vector<std::string>{std::string(200, 'f') + ".asc", std::string(200, 'f') + ".bmp",
                                      std::string(200, 'f') + ".lmk", std::string(200, 'f') + ".txt"}),
            ListNames(dir_ / deep));

  // 252 bytes and ".lmk" make no name: the overlay cannot take it, and the
  // icon cannot be made; the run says so and leaves nothing behind.
  std::string tooLong(252, 'x');
  LimitedResult failed = Build({base + ".asc", tooLong});
  EXPECT_EQ(1, failed.status);
  EXPECT_NE(std::string::npos, failed.output.find("Error, could not create file " + tooLong + ".bmp\n"))
      << failed.output;
  EXPECT_NE(std::string::npos, failed.output.find("Error, could not write file " + tooLong + ".lmk\n"))
      << failed.output;
  EXPECT_EQ((std::vector<std::string>{std::string(200, 'd')}), ListNames(dir_.path()));
}

}  // namespace
}  // namespace lmk::test

#endif  // !_WIN32
