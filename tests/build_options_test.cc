// LmkBuild's options: errors, "--", -o with several inputs, and output names
// that name a directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/platform/platform.h"
#include "lmk/icon.h"
#include "tests/support/bmp_maker.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

const std::string kSep(1, PathSeparator());

class BuildOptions : public ::testing::Test {
 protected:
  ProcessResult Build(const std::vector<std::string>& args) {
    return RunProcess(LmkBuildPath(), args, dir_.path());
  }
  void Write(const std::string& name, const std::string& bytes) { WriteFileBytes(dir_ / name, bytes); }
  std::string Read(const std::string& name) const { return ReadFileBytes(dir_ / name); }
  std::vector<std::string> Names() const { return ListNames(dir_.path()); }
  std::string Banner() const { return LmkBuildPath() + " version 1.1\n"; }
  std::string Usage() const { return "Usage: " + LmkBuildPath() + " inputfile [outputfile]\n"; }

  TempDir dir_;
};

TEST_F(BuildOptions, OptionErrorsStopBeforeAnythingIsMade) {
  Write("p.asc", "1 2 A\n");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--frobnicate", "p.asc"}, "ERROR: unknown option --frobnicate\n"},
      {{"--frobnicate=3", "p.asc"}, "ERROR: unknown option --frobnicate=3\n"},
      {{"-x", "p.asc"}, "ERROR: unknown option -x\n"},
      // An option that takes no value is unknown with one.
      {{"--version=2", "p.asc"}, "ERROR: unknown option --version=2\n"},
      // Encodings other than UTF-8 and the 8-bit pages of the overlay.
      {{"--encoding=KOI8-R", "p.asc"}, "ERROR: unknown encoding KOI8-R\n"},
      {{"--overlay-encoding", "UTF-16", "p.asc"}, "ERROR: unknown encoding UTF-16\n"},
      {{"--overlay-encoding"}, "ERROR: option --overlay-encoding needs a value\n"},
      {{"--lat"}, "ERROR: option --lat needs a value\n"},
      {{"--icon"}, "ERROR: option --icon needs a value\n"},
      {{"-o"}, "ERROR: option -o needs a value\n"},
      {{"-o", "out", "--bogus", "p.asc"}, "ERROR: unknown option --bogus\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ProcessResult r = Build(c.args);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(Banner() + c.error + Usage(), r.output);
    EXPECT_EQ(std::vector<std::string>{"p.asc"}, Names());
  }
}

// --icon: the icon made from the user's BMP, the note when its colours are
// reduced, and a file no icon can be made from ending the run before any
// input is read.
TEST_F(BuildOptions, IconOptionMakesTheIconFromTheUsersBmp) {
  Write("p.asc", "1 2 A\n");
  const std::string many = MakeBmp(BmpLayout().Bits(24), [](int x, int y) {
    return static_cast<std::uint32_t>(x * 11) << 16 | static_cast<std::uint32_t>(y * 11) << 8 | 0x80;
  });
  Write("many.bmp", many);
  Result<BmpIcon> expected = IconFromBmp(many);
  ASSERT_TRUE(expected.ok());
  ASSERT_TRUE(expected->reduced());
  const std::string head = Banner() + "INPUT:\n\t1) \"p.asc\"  (ASC file)\nOUTPUT:\n\t1) \"p.lmk\"\n\t2) \"p.bmp\"\n";

  ProcessResult made = Build({"--icon=many.bmp", "p.asc"});
  EXPECT_EQ(0, made.status);
  EXPECT_EQ(head + "Note: icon many.bmp has " + std::to_string(expected->colours) +
                " colours, reduced to 16\n1 locations successfully read\nCreating file \"p.bmp\"\n",
            made.output);
  EXPECT_EQ(std::string(expected->bytes.begin(), expected->bytes.end()), Read("p.bmp"));

  // An icon of the output's name stays, as without the option.
  ProcessResult kept = Build({"--icon", "many.bmp", "p.asc"});
  EXPECT_EQ(0, kept.status);
  EXPECT_NE(std::string::npos, kept.output.find("File \"p.bmp\" already exists, not overwritten\n"));

  Write("bad.bmp", "hello");
  Write("q.asc", "1 2 A\n");
  struct Case {
    std::string icon;
    std::string error;
  } cases[] = {
      {"bad.bmp", "Error, icon bad.bmp: is no BMP file\n"},
      {"none.bmp", "Error, icon none.bmp: cannot be opened: "},
      {".", "Error, icon .: cannot be opened: is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    const std::vector<std::string> before = Names();
    ProcessResult r = Build({"--icon=" + c.icon, "q.asc"});
    EXPECT_EQ(1, r.status);
    const std::string qhead = Banner() + "INPUT:\n\t1) \"q.asc\"  (ASC file)\nOUTPUT:\n\t1) \"q.lmk\"\n\t2) \"q.bmp\"\n";
    EXPECT_EQ(qhead + c.error, r.output.substr(0, qhead.size() + c.error.size()));
    EXPECT_EQ(std::string::npos, r.output.find("locations successfully read"));
    EXPECT_EQ(before, Names());
  }
}

TEST_F(BuildOptions, HelpAndVersionAmongOptionsEndTheRun) {
  Write("p.asc", "1 2 A\n");
  std::string help = Build({"--help"}).output;
  ASSERT_EQ(0u, help.find("Usage: LmkBuild"));
  struct Case {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{"-o", "x", "--help", "p.asc"}, help},
      {{"-o", "x", "-h", "--bogus"}, help},
      {{"--version", "-o"}, "LmkBuild 1.1\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = Build(c.args);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(c.output, r.output);
  }
  EXPECT_EQ(std::vector<std::string>{"p.asc"}, Names());
  // After the first file name nothing is an option: the output is "--help".
  ProcessResult r = Build({"p.asc", "--help"});
  EXPECT_EQ(0, r.status) << r.output;
  EXPECT_EQ(382u, Read("--help.bmp").size());
  EXPECT_FALSE(Read("--help.lmk").empty());
}

TEST_F(BuildOptions, FileNamedLikeAnOption) {
  Write("-x.asc", "1 2 A\n");
  ProcessResult r = Build({"-x.asc"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(Banner() + "ERROR: unknown option -x.asc\n" + Usage(), r.output);
  EXPECT_EQ(std::vector<std::string>{"-x.asc"}, Names());

  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string base;
  } cases[] = {
      {{"--", "-x.asc"}, "-x.asc", "-x"},
      {{"." + kSep + "-x.asc"}, "." + kSep + "-x.asc", "." + kSep + "-x"},
      // "--" ends the options, but the second name is still the output.
      {{"--", "-x.asc", "-y"}, "-x.asc", "-y"},
      {{"-o", "-z", "--", "-x.asc"}, "-x.asc", "-z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    ProcessResult built = Build(c.args);
    EXPECT_EQ(0, built.status) << built.output;
    std::string prefix = c.args[0] == "-o" ? c.input + ": " : "";
    EXPECT_EQ(Banner() + "INPUT:\n\t1) \"" + c.input + "\"  (ASC file)\nOUTPUT:\n\t1) \"" + c.base +
                  ".lmk\"\n\t2) \"" + c.base + ".bmp\"\n" + prefix + "1 locations successfully read\n" +
                  "Creating file \"" + c.base + ".bmp\"\n",
              built.output);
    EXPECT_FALSE(Read(c.base + ".lmk").empty());
    // "./-x" and "-x" are one name: each case makes its icon anew.
    RemoveFile(dir_ / c.base + ".lmk");
    RemoveFile(dir_ / c.base + ".bmp");
  }
}

TEST_F(BuildOptions, SeveralInputsOfMixedKindsMakeOneOverlay) {
  Write("a.asc", "1 2 \"A\"\nbad\n");
  // LMQ names come out in their fixed case; the second point is outside the
  // world and left out.
  Write("q.lmq", LmqPoint(11, 300000, 400000, "mid town") + LmqPoint(11, 2147483647, 0, "far"));
  Write("c.asc", "5 6 \"C\" , \"second\"\n");
  Write("all.asc", "1 2 \"A\"\n3 4 \"Mid Town\"\n5 6 \"C\" , \"second\"\n");

  ProcessResult r = Build({"-o", "m.lmk", "a.asc", "q.lmq", "c.asc"});
  EXPECT_EQ(0, r.status) << r.output;
  EXPECT_EQ(Banner() +
                "INPUT:\n\t1) \"a.asc\"  (ASC file)\n\t2) \"q.lmq\"  (LMQ file)\n\t3) \"c.asc\"  (ASC file)\n"
                "OUTPUT:\n\t1) \"m.lmk\"\n\t2) \"m.bmp\"\n"
                "a.asc: Error parsing expression on line 2: bad\n\n"
                "a.asc: 1 locations successfully read\n"
                "q.lmq: Skipping point at offset 19: coordinates out of range\n"
                "c.asc: 1 locations successfully read\n"
                "Creating file \"m.bmp\"\n",
            r.output);

  // The same bytes as one input holding the points in the same order: the
  // extended records of c.asc's point hold for the whole overlay.
  ASSERT_EQ(0, Build({"all.asc"}).status);
  EXPECT_EQ(Read("all.lmk"), Read("m.lmk"));
  EXPECT_EQ(Read("all.bmp"), Read("m.bmp"));
}

TEST_F(BuildOptions, TwoTextInputsEqualTheirConcatenation) {
  std::string a, b;
  for (int i = 0; i < 30; ++i) a += std::to_string(i * 0.37 - 5) + " " + std::to_string(i * 0.11) + " a" + std::to_string(i) + "\n";
  for (int i = 0; i < 30; ++i) b += std::to_string(-i * 0.29) + " " + std::to_string(3 - i * 0.13) + " b" + std::to_string(i) + "\n";
  Write("a.asc", a);
  Write("b.asc", b);
  Write("ab.asc", a + b);
  // One input with -o: its lines are prefixed too.
  ProcessResult one = Build({"-o", "solo", "a.asc"});
  EXPECT_NE(std::string::npos, one.output.find("\na.asc: 30 locations successfully read\n")) << one.output;
  ProcessResult r = Build({"-o", "two.lmk", "a.asc", "b.asc"});
  ASSERT_EQ(0, r.status) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("\nb.asc: 30 locations successfully read\n")) << r.output;
  ASSERT_EQ(0, Build({"ab.asc"}).status);
  EXPECT_EQ(Read("ab.lmk"), Read("two.lmk"));
  EXPECT_EQ(Read("ab.bmp"), Read("two.bmp"));
  EXPECT_EQ(Read("a.lmk").size(), 0u);  // -o named the output; nothing else was made
}

TEST_F(BuildOptions, AnInputThatCannotBeOpenedStopsTheRunBeforeAnyImport) {
  Write("a.asc", "1 2 A\n");
  ProcessResult r = Build({"-o", "m", "a.asc", "missing.asc", "a.asc"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(Banner() +
                "INPUT:\n\t1) \"a.asc\"  (ASC file)\n\t2) \"missing.asc\"  (ASC file)\n\t3) \"a.asc\"  (ASC file)\n"
                "OUTPUT:\n\t1) \"m.lmk\"\n\t2) \"m.bmp\"\n"
                "Error, could not open input file missing.asc\n",
            r.output);
  EXPECT_EQ(std::vector<std::string>{"a.asc"}, Names());

  // Any input, not only the first, may be the output overlay itself.
  Write("m.lmk", "3 4 B\n");
  ProcessResult self = Build({"-o", "m", "a.asc", "m.lmk"});
  EXPECT_EQ(1, self.status);
  EXPECT_NE(std::string::npos, self.output.find("\t2) \"m.bmp\"\nError, output file m.lmk is the input file\n"))
      << self.output;
  EXPECT_EQ("3 4 B\n", Read("m.lmk"));
  ASSERT_TRUE(RemoveFile(dir_ / "m.lmk"));

  // With no input at all, -o is the usage error.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-o", "m"}, {"-o", "m", "--"}, {"--"}}) {
    ProcessResult usage = Build(args);
    EXPECT_EQ(1, usage.status);
    EXPECT_EQ(Banner() + "ERROR: " + Usage(), usage.output);
  }
  EXPECT_EQ(std::vector<std::string>{"a.asc"}, Names());
}

TEST_F(BuildOptions, OutputNameEndingInASeparatorIsADirectory) {
  ASSERT_TRUE(CreateDirectoryExclusive(dir_ / "data"));
  ASSERT_TRUE(CreateDirectoryExclusive(dir_ / "out"));
  Write("data" + kSep + "p.old.asc", "1 2 A\n");
  Write("data" + kSep + ".asc", "1 2 A\n");
  const std::string out = "out" + kSep;
  struct Case {
    std::vector<std::string> args;
    std::string base;
  } cases[] = {
      {{"data" + kSep + "p.old.asc", out}, out + "p.old"},
      {{"data" + kSep + ".asc", out}, out + ".asc"},
      {{"-o", out, "data" + kSep + "p.old.asc", "data" + kSep + ".asc"}, out + "p.old"},
      // Without the separator, a name beside the directory of that name.
      {{"data" + kSep + "p.old.asc", "out"}, "out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    ProcessResult r = Build(c.args);
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("OUTPUT:\n\t1) \"" + c.base + ".lmk\"\n\t2) \"" + c.base + ".bmp\"\n"))
        << r.output;
    EXPECT_FALSE(Read(c.base + ".lmk").empty());
    EXPECT_EQ(382u, Read(c.base + ".bmp").size());
  }
  EXPECT_EQ((std::vector<std::string>{".asc.bmp", ".asc.lmk", "p.old.bmp", "p.old.lmk"}), ListNames(dir_ / "out"));

  // A directory that does not exist fails as any missing output directory.
  ProcessResult missing = Build({"data" + kSep + "p.old.asc", "none" + kSep});
  EXPECT_EQ(1, missing.status);
  EXPECT_EQ(0u, missing.output.find(Banner() + "Error, could not create work directory none" + kSep)) << missing.output;
  EXPECT_EQ((std::vector<std::string>{"data", "out", "out.bmp", "out.lmk"}), Names());
}

}  // namespace
}  // namespace lmk::test
