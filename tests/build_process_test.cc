// LmkBuild run as a process in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "lib/platform/platform.h"

#if !defined(_WIN32)
#include <sys/stat.h>

#include "tests/support/child_process.h"
#endif
#include "tests/support/lmk_checker.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

// Runs the LmkBuild program on small inputs and checks its exit status, its printed text, the
// bytes it writes and the names it leaves behind. A test puts its input into the fixture's scratch
// directory, starts the build with that directory as the working directory, then reads the results
// back by the same relative names. Expected output can be spelt out exactly because the build
// prints names as it was given them. Where a test runs several builds, files from one run are
// still there for the next, so the order of writes, builds and removals matters.
const char kSep = PathSeparator();

std::string Join(std::initializer_list<std::string> parts) {
  std::string path;
  // The separator goes in only once the path has text, so {"data", "pois.asc"} has one between the
  // parts and none in front; an empty first part adds no leading separator.
  for (const std::string& p : parts) path += (path.empty() ? "" : std::string(1, kSep)) + p;
  return path;
}

class BuildProcess : public ::testing::Test {
 protected:
  // The scratch directory is the child's working directory, so arguments can be plain names such
  // as "pois.asc" and the messages repeat them unchanged.
  ProcessResult Build(const std::vector<std::string>& args) {
    return RunProcess(LmkBuildPath(), args, dir_.path());
  }
  std::string Path(const std::string& name) const { return dir_ / name; }
  void Write(const std::string& name, const std::string& bytes) { WriteFileBytes(Path(name), bytes); }
  std::string Read(const std::string& name) const { return ReadFileBytes(Path(name)); }
  // Names in the scratch directory that a build left behind it.
  std::vector<std::string> WorkLeftovers(const std::string& sub = "") const {
    std::vector<std::string> left;
    // With no argument the scratch directory itself is searched. A subdirectory has to be asked
    // for by name, as outputs placed there have their work directory there too.
    for (const std::string& name : ListNames(sub.empty() ? dir_.path() : Path(sub))) {
      if (name.find("LmkBuild-work") != std::string::npos) left.push_back(name);
    }
    return left;
  }
  // The first line of a normal run starts with the program's path as it was called, so it is built
  // from LmkBuildPath() and not from a fixed name.
  std::string Banner() const { return LmkBuildPath() + " version 1.1\n"; }

  // GoogleTest makes a new fixture object for each test, so tests never see each other's files.
  TempDir dir_;
};

TEST_F(BuildProcess, UsageWithoutArguments) {
  ProcessResult r = Build({});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(Banner() + "ERROR: Usage: " + LmkBuildPath() + " inputfile [outputfile]\n", r.output);
  EXPECT_TRUE(ListNames(dir_.path()).empty());
}

TEST_F(BuildProcess, OnePointGivesTheSmallestOverlayAndTheIcon) {
  // Coordinates are stored in units of 1/100000 degree: 0.001 becomes 100 (0x64) and 0.0005
  // becomes 50 (0x32).
  Write("pois.asc", "0.001 0.0005 A\n");
  ProcessResult r = Build({"pois.asc"});
  EXPECT_EQ(0, r.status) << r.output;
  EXPECT_EQ(Banner() +
                "INPUT:\n\t1) \"pois.asc\"  (ASC file)\n"
                "OUTPUT:\n\t1) \"pois.lmk\"\n\t2) \"pois.bmp\"\n"
                "1 locations successfully read\n"
                "Creating file \"pois.bmp\"\n",
            r.output);
  const unsigned char expected[78] = {
      0x01, 0x4e, 0, 0, 0, 0x66, 0, 0, 0, 0x34, 0, 0, 0, 0x62, 0, 0, 0, 0x30, 0, 0, 0,
      0x01, 0x39, 0, 0, 0, 0x66, 0, 0, 0, 0x34, 0, 0, 0, 0x64, 0, 0, 0, 0x30, 0, 0, 0,
      0x01, 0x24, 0, 0, 0, 0x66, 0, 0, 0, 0x34, 0, 0, 0, 0x64, 0, 0, 0, 0x32, 0, 0, 0,
      0x02, 0x0f, 0, 0, 0, 0x64, 0, 0, 0, 0x32, 0, 0, 0, 0x41, 0x00};
  // The length is passed because the data holds zero bytes; built as a C string it would end after
  // the first two bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected), 78), Read("pois.lmk"));
  std::string icon = Read("pois.bmp");
  // This has to stop the test on failure: the substr calls below throw when their offset lies past
  // the end of a shorter file.
  ASSERT_EQ(382u, icon.size());
  EXPECT_EQ("BM", icon.substr(0, 2));
  // The palette's three colours and the first pixel rows, bottom row first.
  EXPECT_EQ(std::string("\x00\x00\x00\x00\x9c\x39\x29\x00\x7b\xde\xff\x00\xff\xff\xff\x00", 16),
            icon.substr(54, 16));
  // Pixel rows start at offset 118 and take 12 bytes each, the last one here being padding, as BMP
  // rows fill up to a multiple of four bytes.
  EXPECT_EQ(std::string("\x11\x11\x11\x11\x11\x11\x11\x11\x11\x11\x11\x00", 12), icon.substr(118, 12));
  EXPECT_EQ(std::string("\x13\x22\x22\x00\x02\x00\x20\x00\x22\x22\x31\x00", 12),
            icon.substr(118 + 7 * 12, 12));
  // 118 + 22 * 12 = 382, so the last 12 bytes are the final row stored, the top of the picture,
  // and it must equal the bottom one.
  EXPECT_EQ(icon.substr(118, 12), icon.substr(382 - 12, 12));
  EXPECT_TRUE(WorkLeftovers().empty());
}

TEST_F(BuildProcess, SecondStringMakesExtendedRecords) {
  Write("pois.asc", "0.001 0.0005 \"A\" , \"B\"\n");
  ASSERT_EQ(0, Build({"pois.asc"}).status);
  std::string lmk = Read("pois.lmk");
  // Three bytes more than the one-string overlay of 78: "B", its zero byte and the zero byte of
  // the empty third string.
  ASSERT_EQ(81u, lmk.size());
  // The literal is cut before A and B because both are hex digits and would otherwise be read as
  // part of the \x00 escape. The last record is 18 bytes long, 81 - 63.
  EXPECT_EQ(std::string("\x03\x12\x00\x00\x00\x64\x00\x00\x00\x32\x00\x00\x00" "A\x00" "B\x00\x00", 18),
            lmk.substr(63));
  // These three bytes count what is left to the end of the file from offsets 0, 21 and 42: 81, 81
  // - 21 = 60 and 81 - 42 = 39.
  EXPECT_EQ(0x51, lmk[1]);
  EXPECT_EQ(0x3c, lmk[22]);
  EXPECT_EQ(0x27, lmk[43]);
}

// Only a dot inside the last path part, and not at its start, begins an extension: "my.dir/pois"
// and ".asc" keep their whole names. A given output name gains ".lmk" unless it has it, and a
// third argument is ignored. The input counts as LMQ when its name ends in those letters in either
// case, even without a dot.
TEST_F(BuildProcess, OutputNamesAndInputKind) {
  CreateDirectoryExclusive(Path("data"));
  CreateDirectoryExclusive(Path("my.dir"));
  struct Case {
    std::vector<std::string> args;
    std::string input;  // file to create
    std::string overlay;
    std::string icon;
    std::string kind;
  } cases[] = {
      {{"pois.asc"}, "pois.asc", "pois.lmk", "pois.bmp", "(ASC file)"},
      {{Join({"data", "pois.old.asc"})}, Join({"data", "pois.old.asc"}),
       Join({"data", "pois.old.lmk"}), Join({"data", "pois.old.bmp"}), "(ASC file)"},
      {{Join({"my.dir", "pois"})}, Join({"my.dir", "pois"}), Join({"my.dir", "pois.lmk"}),
       Join({"my.dir", "pois.bmp"}), "(ASC file)"},
      {{".asc"}, ".asc", ".asc.lmk", ".asc.bmp", "(ASC file)"},
      {{"pois.asc", "new.lmk"}, "pois.asc", "new.lmk", "new.bmp", "(ASC file)"},
      {{"pois.asc", "new", "extra"}, "pois.asc", "new.lmk", "new.bmp", "(ASC file)"},
      {{"pois.txt"}, "pois.txt", "pois.lmk", "pois.bmp", "(ASC file)"},
      {{"OLD.LMQ"}, "OLD.LMQ", "OLD.lmk", "OLD.bmp", "(LMQ file)"},
      {{"xlmq"}, "xlmq", "xlmq.lmk", "xlmq.bmp", "(LMQ file)"},
  };
  for (const Case& c : cases) {
    bool legacy = c.kind == "(LMQ file)";
    // One point either way: text, or an LMQ type 11 record named "A".
    Write(c.input, legacy ? std::string("\x0b\x0a\x64\0\0\0\x32\0\0\0A\0", 12) : "0.001 0.0005 A\n");
    ProcessResult r = Build(c.args);
    EXPECT_EQ(0, r.status) << c.args[0] << "\n" << r.output;
    EXPECT_NE(std::string::npos,
              r.output.find("INPUT:\n\t1) \"" + c.args[0] + "\"  " + c.kind + "\nOUTPUT:\n\t1) \"" +
                            c.overlay + "\"\n\t2) \"" + c.icon + "\"\n"))
        << r.output;
    // The text line and the LMQ record hold the same point, (100, 50) named "A", so both kinds of
    // input must give the same sizes.
    EXPECT_EQ(78u, Read(c.overlay).size()) << c.overlay;
    EXPECT_EQ(382u, Read(c.icon).size()) << c.icon;
    // Several cases share output names, for instance pois.lmk and pois.bmp. Without the removals a
    // later case could pass on an earlier one's files, above all the icon, which a build does not
    // overwrite.
    RemoveFile(Path(c.overlay));
    RemoveFile(Path(c.icon));
    RemoveFile(Path(c.input));
  }
  EXPECT_TRUE(WorkLeftovers().empty());
  EXPECT_TRUE(WorkLeftovers("data").empty());
  EXPECT_TRUE(WorkLeftovers("my.dir").empty());
}

// An icon that is already there is no error: the build reports it, leaves its bytes alone, still
// writes the overlay and exits with 0.
TEST_F(BuildProcess, ExistingIconIsKept) {
  Write("pois.asc", "1 1 A\n");
  Write("pois.bmp", "mine");
  ProcessResult r = Build({"pois.asc"});
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.output.find("File \"pois.bmp\" already exists, not overwritten\n"));
  EXPECT_EQ("mine", Read("pois.bmp"));
  EXPECT_TRUE(FileExists(Path("pois.lmk")));
}

TEST_F(BuildProcess, ExistingOverlayIsReplacedWhole) {
  Write("pois.asc", "1 1 A\n");
  Write("pois.lmk", "old overlay");
  ASSERT_EQ(0, Build({"pois.asc"}).status);
  // The exact size shows that nothing of the 11 old bytes remains before or after the new overlay.
  EXPECT_EQ(78u, Read("pois.lmk").size());
}

#if !defined(_WIN32)
// A replaced overlay keeps the permission bits of the file it replaces (a
// private one stays private); a new one gets the usual mode.
TEST_F(BuildProcess, ReplacedOverlayKeepsItsPermissionBits) {
  auto modeOf = [this](const std::string& name) {
    struct stat st;
    // When stat fails the result is 07777, which equals none of the modes tested, so a missing
    // overlay fails the comparison.
    return stat(Path(name).c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  // umask can only be read by setting it, so a value is put in and the old one restored at once.
  // The build inherits that mask, which the last check of this test relies on.
  mode_t mask = umask(022);
  umask(mask);
  Write("pois.asc", "1 1 A\n");
  // None of these equals 0644, the mode a new file gets under the common mask 022, so an overlay
  // made without copying the old bits would show.
  for (mode_t mode : {0600u, 0640u, 0604u}) {
    SCOPED_TRACE(mode);
    Write("pois.lmk", "old overlay");
    // chmod sets the bits exactly, whatever the umask, and has to come after Write so that the old
    // overlay exists.
    ASSERT_EQ(0, chmod(Path("pois.lmk").c_str(), mode));
    ASSERT_EQ(0, Build({"pois.asc"}).status);
    EXPECT_EQ(78u, Read("pois.lmk").size());
    EXPECT_EQ(mode, modeOf("pois.lmk"));
  }
  ASSERT_EQ(0, Build({"pois.asc", "fresh"}).status);
  // There was no fresh.lmk to take bits from, so the mask decides: with 022, 0666 becomes 0644.
  EXPECT_EQ(0666u & ~mask, modeOf("fresh.lmk"));
}
#endif

TEST_F(BuildProcess, UserDirectoriesNamedLikeWorkFilesAreUntouched) {
  // The build uses names such as out/poi.9999 inside its own work directory; the same names beside
  // the input belong to the user.
  for (const char* name : {"out", "intermediate"}) {
    CreateDirectoryExclusive(Path(name));
    Write(Join({name, "poi.9999"}), "user data");
  }
  Write("good.asc", "1 1 A\n");
  Write("empty.asc", "; nothing\n");
  EXPECT_EQ(0, Build({"good.asc"}).status);
  // Together with the successful build, an input without points and a missing input take the
  // cleanup through three different endings.
  EXPECT_EQ(1, Build({"empty.asc"}).status);
  EXPECT_EQ(1, Build({"missing.asc"}).status);
  for (const char* name : {"out", "intermediate"}) {
    EXPECT_EQ("user data", Read(Join({name, "poi.9999"}))) << name;
    // The listing catches files added to the user's directory, which comparing the contents of
    // poi.9999 alone would miss.
    EXPECT_EQ(std::vector<std::string>{"poi.9999"}, ListNames(Path(name))) << name;
  }
  EXPECT_TRUE(WorkLeftovers().empty());
}

TEST_F(BuildProcess, NoValidPointLeavesTheOldOverlay) {
  Write("pois.asc", "; only a comment\n0 90 \"North pole\"\n");
  Write("pois.lmk", "old overlay");
  ProcessResult r = Build({"pois.asc"});
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos,
            r.output.find("Invalid coordinates on line 2: 0 90 \"North pole\n"
                          "0 locations successfully read\n"
                          "Creating file \"pois.bmp\"\n"
                          "Error, no locations read: no overlay written\n"))
      << r.output;
  // A failed build must not touch an earlier overlay, even though by then it has read the input
  // and made the icon.
  EXPECT_EQ("old overlay", Read("pois.lmk"));
  EXPECT_TRUE(WorkLeftovers().empty());
}

TEST_F(BuildProcess, BadInputIsReportedAndNothingIsMade) {
  CreateDirectoryExclusive(Path("adir"));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"missing.asc"}, "Error, could not open input file missing.asc\n"},
      {{"adir"}, "Error, could not open input file adir\n"},
      {{"missing.lmq"}, "Error, could not open input file missing.lmq\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = Build(c.args);
    EXPECT_EQ(1, r.status) << c.args[0];
    // Guards the subtraction below: with output shorter than the message the unsigned difference
    // would wrap and substr would throw.
    ASSERT_GE(r.output.size(), c.message.size());
    // The message is compared with the end of the output, so nothing may be printed after it.
    EXPECT_EQ(c.message, r.output.substr(r.output.size() - c.message.size())) << r.output;
  }
  // Since the icon is missing too, the input must have been found unusable before any output was
  // made.
  EXPECT_EQ((std::vector<std::string>{"adir"}), ListNames(dir_.path()));
}

#if !defined(_WIN32)
// Root reads every file: as root the build runs as "nobody", and the test
// fails if it cannot.
TEST_F(BuildProcess, UnreadableInput) {
  ChildOptions options;
  TempDir programDir;
  std::string error;
  // The call also fills in options, which must go to RunChild together with the returned program
  // path. An empty path means that no such run could be arranged, with the reason in error.
  const std::string program =
      UnprivilegedProgram(LmkBuildPath(), dir_.path(), programDir.path(), &options, &error);
  ASSERT_FALSE(program.empty()) << error;
  Write("secret.asc", "1 1 A\n");
  ASSERT_EQ(0, chmod(Path("secret.asc").c_str(), 0));
  LimitedResult r = RunChild(program, {"secret.asc"}, dir_.path(), options);
  // Tells a child that could not be set up from a build that ran and failed, so that the status
  // check below is about the build.
  ASSERT_NE(kChildSetupFailed, r.status) << r.output;
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.output.find("Error, could not open input file secret.asc\n"));
  EXPECT_FALSE(FileExists(Path("secret.lmk")));
  EXPECT_TRUE(WorkLeftovers().empty());
}
#endif

// The work directory is made next to the output and before the input is announced, so a missing
// output directory is found first and "INPUT:" is never printed.
TEST_F(BuildProcess, OutputDirectoryThatDoesNotExist) {
  Write("pois.asc", "1 1 A\n");
  std::string output = Join({"nowhere", "pois"});
  ProcessResult r = Build({"pois.asc", output});
  EXPECT_EQ(1, r.status);
  std::string expected = Banner() + "Error, could not create work directory " +
                         Join({"nowhere", "LmkBuild-work-"});
  // Only the start is compared, because the rest of the work directory's name is not fixed.
  EXPECT_EQ(expected, r.output.substr(0, expected.size())) << r.output;
  EXPECT_EQ(std::string::npos, r.output.find("INPUT:"));
  EXPECT_EQ((std::vector<std::string>{"pois.asc"}), ListNames(dir_.path()));
}

// The overlay never replaces the file it is made from, however the two
// names reach it: nothing is written, the input stays as it was.
TEST_F(BuildProcess, OutputThatIsTheInputIsRefused) {
  const std::string text = "1 1 A\n2 2 B\n";
  const std::string lmq("\x0b\x0a\x64\0\0\0\x32\0\0\0A\0", 12);
  Write("x.lmk", text);
  Write("old.lmq", lmq);
  // The overloads that take an error code do not throw. Where the file system or the user's rights
  // do not allow links, the flags turn false and the cases that need them are skipped.
  std::error_code error;
  std::filesystem::create_hard_link(Path("x.lmk"), Path("hard.asc"), error);
  bool hardLinks = !error;
  std::filesystem::create_hard_link(Path("old.lmq"), Path("old.lmk"), error);
  hardLinks = hardLinks && !error;
  // The target of a symbolic link is resolved from the link's own directory, so the bare name is
  // enough, while the hard links need full paths.
  std::filesystem::create_symlink("x.lmk", Path("soft.asc"), error);
  bool symlinks = !error;
  std::filesystem::create_symlink("x.lmk", Path("via.lmk"), error);
  symlinks = symlinks && !error;
  // Taken after the links are made, so that any name a refused build adds, such as an icon or a
  // work directory, shows up as a difference.
  std::vector<std::string> before = ListNames(dir_.path());

  struct Case {
    std::vector<std::string> args;
    std::string overlay;
    // Both default to false, so cases that only spell the same path differently can leave them
    // out.
    bool needsHardLinks = false, needsSymlinks = false;
  } cases[] = {
      {{"x.lmk"}, "x.lmk"},
      {{std::string(".") + kSep + "x.lmk"}, std::string(".") + kSep + "x.lmk"},
      {{"x.lmk", "x"}, "x.lmk"},
      {{"x.lmk", Join({"..", std::filesystem::path(dir_.path()).filename().string(), "x"})},
       Join({"..", std::filesystem::path(dir_.path()).filename().string(), "x.lmk"})},
      {{"hard.asc", "x"}, "x.lmk", true},
      {{"old.lmq"}, "old.lmk", true},
      {{"soft.asc", "x"}, "x.lmk", false, true},
      {{"x.lmk", "via"}, "via.lmk", false, true},
  };
  for (const Case& c : cases) {
    if ((c.needsHardLinks && !hardLinks) || (c.needsSymlinks && !symlinks)) continue;
    ProcessResult r = Build(c.args);
    // Cuts the four characters of ".lmk" to get the icon's name: "via.lmk" gives "via" and then
    // "via.bmp".
    std::string base = c.overlay.substr(0, c.overlay.size() - 4);
    EXPECT_EQ(1, r.status) << c.args[0];
    EXPECT_EQ(Banner() + "INPUT:\n\t1) \"" + c.args[0] + "\"  " +
                  (c.args[0] == "old.lmq" ? "(LMQ file)" : "(ASC file)") + "\nOUTPUT:\n\t1) \"" + c.overlay +
                  "\"\n\t2) \"" + base + ".bmp\"\n" + "Error, output file " + c.overlay + " is the input file\n",
              r.output);
    EXPECT_EQ(text, Read("x.lmk")) << c.args[0];
    EXPECT_EQ(lmq, Read("old.lmq")) << c.args[0];
    EXPECT_EQ(before, ListNames(dir_.path())) << c.args[0];
  }

  // A copy is another file: the build replaces x.lmk, and a hard link to
  // the old x.lmk keeps the old bytes.
  Write("copy.asc", text);
  EXPECT_EQ(0, Build({"copy.asc", "x"}).status);
  // An overlay starts with byte 1, while the old text started with the character '1' (0x31), so
  // one byte tells them apart.
  EXPECT_EQ('\x01', Read("x.lmk")[0]);
  EXPECT_EQ(text, Read("copy.asc"));
  if (hardLinks) {
    EXPECT_EQ(text, Read("hard.asc"));
  }
}

TEST_F(BuildProcess, HelpAndVersion) {
  for (const char* option : {"--help", "-h"}) {
    ProcessResult help = Build({option});
    EXPECT_EQ(0, help.status) << option;
    // A position of 0 means that the help starts the output: no banner comes before it, and none
    // before the version below.
    EXPECT_EQ(0u, help.output.find("Usage: LmkBuild INPUTFILE [OUTPUTFILE]\n")) << help.output;
    for (const char* part : {"\nOptions:\n", "  -h, --help ", "      --version ", "\nExit status:\n", "  0  ", "  1  "}) {
      EXPECT_NE(std::string::npos, help.output.find(part)) << part;
    }
  }
  ProcessResult version = Build({"--version"});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ("LmkBuild 1.1\n", version.output);
  EXPECT_TRUE(ListNames(dir_.path()).empty());

  // Anywhere else, or spelt as a path, it is a file name.
  std::string dotted = std::string(".") + kSep + "--help";
  // The dot of "./" belongs to the directory part and starts no extension, so ".lmk" is added to
  // the whole name.
  ProcessResult file = Build({dotted});
  EXPECT_EQ(1, file.status);
  EXPECT_EQ(Banner() + "INPUT:\n\t1) \"" + dotted + "\"  (ASC file)\nOUTPUT:\n\t1) \"" + dotted +
                ".lmk\"\n\t2) \"" + dotted + ".bmp\"\nError, could not open input file " + dotted + "\n",
            file.output);
  // Among other arguments before the first file name it is still the
  // option; after "--" it is a file name.
  Write("--version", "1 1 A\n");
  // A file called --version exists by now, and the option still wins over it.
  EXPECT_EQ("LmkBuild 1.1\n", Build({"--version", "v"}).output);
  ProcessResult two = Build({"--", "--version", "v"});
  EXPECT_EQ(0, two.status) << two.output;
  EXPECT_EQ(78u, Read("v.lmk").size());
}

TEST_F(BuildProcess, BadLinesAreReportedAsRead) {
  std::string longBad = std::string(1500, 'z');
  longBad[0] = '+';
  Write("pois.asc", "1 1 A\n+1 1 B\r\n\n2 2 \"C\"\n1 -90 D\n" + std::string(1500, ' ') + "\nx\n" + longBad +
                        "\n3 3 E");
  ProcessResult r = Build({"pois.asc"});
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos,
            r.output.find("Error parsing expression on line 2: +1 1 B\r\n\n"
                          "Invalid coordinates on line 5: 1 -90 D\n"
                          // Long lines are read whole: line 6 is blank, 8 one bad line.
                          "Error parsing expression on line 7: x\n\n"
                          "Error parsing expression on line 8: " + longBad + "\n\n"
                          "3 locations successfully read\n"))
      << r.output;
}

// Points whose overlay record is 1,024 bytes (8, then the strings with their
// zero bytes) go through the whole build into the overlay; one byte more and
// the point is skipped with its line number or offset, and the build goes on.
TEST_F(BuildProcess, EntriesOf1024BytesAreBuiltAnd1025Skipped) {
  const std::string lmqHead("\x0b\x0a\x64\0\0\0\x32\0\0\0A\0", 12);  // (0.001, 0.0005) "A"
  auto lmqPoint = [](std::int32_t x, std::int32_t y, const std::string& name) {
    std::size_t body = 8 + name.size() + 1;
    // The low four bits of the first byte hold the type and the high four the upper part of the
    // body size; the second byte holds the rest. For a 1,013-character name the body is 8 + 1013 +
    // 1 = 1022, so the bytes are 11 | 3 << 4 = 0x3B and 0xFE.
    return std::string(1, static_cast<char>(11 | (body >> 8) << 4)) + static_cast<char>(body & 0xFF) + Le32(x) +
           Le32(y) + name + '\0';
  };
  const std::string name1013 = std::string("A") + std::string(1012, 'a');
  const std::string name1014 = std::string("B") + std::string(1013, 'b');
  // The limit counts a zero byte for all three strings, empty ones too: 8 + 1013 + 3 = 1024 and 8
  // + 1 + 1000 + 12 + 3 = 1024 are kept, 8 + 1014 + 3 = 1025 is not.
  struct Case {
    const char* what;
    std::string input, bytes;
    std::string skipped;  // the message, or "" when the long point is kept
    std::vector<TestPoint> points;
  } cases[] = {
      {"text, 1,024 bytes", "pois.asc", std::string("1 2 '") + name1013 + "'\n0.001 0.0005 A\n", "",
       {{100000, 200000, name1013, "", ""}, {100, 50, "A", "", ""}}},
      {"text, 1,024 bytes in three strings", "pois.asc",
       std::string("1 2 a, ") + std::string(1000, 's') + ", " + std::string(12, 't') + "\r\n0.001 0.0005 A\n", "",
       {{100000, 200000, "a", std::string(1000, 's'), std::string(12, 't')}, {100, 50, "A", "", ""}}},
      {"text, 1,025 bytes", "pois.asc", std::string("1 2 '") + name1014 + "'\r\n0.001 0.0005 A\n",
       "Skipping line 1: point too long for an overlay record\n", {{100, 50, "A", "", ""}}},
      {"LMQ, 1,024 bytes", "pois.lmq", lmqPoint(100000, 200000, name1013) + lmqHead, "",
       {{100000, 200000, name1013, "", ""}, {100, 50, "A", "", ""}}},
      {"LMQ, 1,025 bytes", "pois.lmq", lmqPoint(100000, 200000, name1014) + lmqHead,
       "Skipping point at offset 0: name too long\n", {{100, 50, "A", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.input, c.bytes);
    ProcessResult r = Build({c.input});
    EXPECT_EQ(0, r.status) << r.output;
    std::string imported =
        c.input == "pois.asc" ? std::to_string(c.points.size()) + " locations successfully read\n" : "";
    // The name matched first is the last entry of the OUTPUT list, so the skip message and then
    // the count must follow it directly. The count is expected for text input only.
    EXPECT_NE(std::string::npos, r.output.find(std::string("\"pois.bmp\"\n") + c.skipped + imported)) << r.output;
    // VerifyOverlay returns an empty string when the overlay holds just these points, otherwise a
    // description of what differs.
    EXPECT_EQ("", VerifyOverlay(Read("pois.lmk"), c.points));
    RemoveFile(Path(c.input));
  }
}

}  // namespace
}  // namespace lmk::test
