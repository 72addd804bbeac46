// The Windows side: the platform layer's own rules, and both programs run as
// Windows processes with backslash paths, drive roots, case-insensitive
// listings, text-mode console output and 32-bit exit codes.
#if defined(_WIN32)

// MSVC calls std::fopen unsafe; these tests hold files open with it.
#ifndef _CRT_SECURE_NO_WARNINGS
#define _CRT_SECURE_NO_WARNINGS
#endif

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/platform/platform.h"
#include "tests/support/test_support.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace lmk::test {
namespace {

// Lines end in a bare \n here because the tests compare this with ProcessResult::output. The same
// text sent to a file by cmd holds \r\n, as the checks of three.txt and bad.txt show.
const std::string kTextBanner = "LmkText version 1.1\nUsage:\n\tLmkText [filename.LMx] [output-file]\n";

// GetFullPathNameA returns the length without the terminator when the result fits, but the size
// needed with it when it does not, and 0 on failure. So n must be above 0 and below the buffer
// size; otherwise the path comes back as given. The path need not exist.
std::string FullPath(const std::string& path) {
  char buffer[MAX_PATH * 4];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof(buffer), buffer, nullptr);
  return n > 0 && n < sizeof(buffer) ? std::string(buffer, n) : path;
}


// One LMK point record: type byte 2, a 32-bit length, x, y and the name with its NUL. The length
// counts the whole record, type and length field included: 1 + 4 + 4 + 4 + 1 = 14 bytes besides
// the name, so "p" gives 15.
std::string LmkPoint(std::int32_t x, std::int32_t y, const std::string& name) {
  return std::string(1, '\x02') + Le32(static_cast<std::int32_t>(14 + name.size())) + Le32(x) + Le32(y) + name +
         '\0';
}

// One LMQ point record: type byte 0x0b, then a single length byte that counts only the body after
// it, unlike the LMK length. For "q" that is 4 + 4 + 1 + 1 = 10. The length has to fit one byte,
// so a name can have at most 246 characters.
std::string LmqPoint(std::int32_t x, std::int32_t y, const std::string& name) {
  std::string body = Le32(x) + Le32(y) + name + '\0';
  return std::string(1, '\x0b') + std::string(1, static_cast<char>(body.size())) + body;
}

// The text LmkText makes of one LMK or LMQ point at (1, 2) named `name`.
std::string PointText(const std::string& input, const std::string& name) {
  // A stored 1 reads as 0.00001 degree, longitude first. Tests compare this with the raw bytes of
  // the output file, so each line ends in \r\n.
  return "; Readable locations in " + input +
         "\r\n;\r\n; Longitude,    Latitude, \"Name\"\r\n"
         "; ========== ============ ==================================================\r\n\r\n"
         "   0.00001 ,    0.00002 , \"" +
         name + "\"\r\n\r\n; 1 record written, 0 deleted bytes ignored, 0 bytes not processed\r\n";
}

// Both names must be given as the program prints them: as typed for a named file, as a full path
// in a batch run.
std::string Converting(const std::string& input, const std::string& output) {
  return "Converting " + input + " -> " + output + "\n";
}

// Looks only at the names directly in `dir`, so a test has to ask about each directory that
// received output. An empty result means that LmkBuild left no work entry there.
std::vector<std::string> WorkLeftovers(const std::string& dir) {
  std::vector<std::string> left;
  for (const std::string& name : ListNames(dir)) {
    if (name.find("LmkBuild-work") != std::string::npos) left.push_back(name);
  }
  return left;
}

// A directory that this test made outside the temporary directory, removed
// with its contents at the end. Empty path when it could not be made new.
class OwnedDirectory {
 public:
  // The path is kept only when this call made the directory, so the destructor cannot remove one
  // that was there before.
  explicit OwnedDirectory(const std::string& path) {
    if (CreateDirectoryExclusive(path)) path_ = path;
  }
  // Also runs when a failed ASSERT or a GTEST_SKIP returns from the test early.
  ~OwnedDirectory() {
    if (!path_.empty()) RemoveDirectoryTree(path_);
  }
  // A copy would be a second owner, and its end would remove the tree while the first still uses
  // it.
  OwnedDirectory(const OwnedDirectory&) = delete;
  OwnedDirectory& operator=(const OwnedDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  // Empty means that nothing is owned and nothing will be removed.
  std::string path_;
};

// --- The platform layer --------------------------------------------------

TEST(WindowsPlatform, SeparatorsAndExclusiveDirectories) {
  EXPECT_EQ('\\', PathSeparator());
  EXPECT_TRUE(IsPathSeparator('\\'));
  EXPECT_TRUE(IsPathSeparator('/'));
  EXPECT_FALSE(IsPathSeparator(':'));

  TempDir dir;
  EXPECT_TRUE(CreateDirectoryExclusive(dir / "d"));
  EXPECT_FALSE(CreateDirectoryExclusive(dir / "d"));
  EXPECT_FALSE(CreateDirectoryExclusive(dir / "D"));  // the same name to this file system
  // A plain file takes the name just as a directory does.
  WriteFileBytes(dir / "f", "x");
  EXPECT_FALSE(CreateDirectoryExclusive(dir / "f"));
  // Made with forward slashes and looked up with backslashes below: both spellings must reach the
  // same directory.
  EXPECT_TRUE(CreateDirectoryExclusive(dir.path() + "/d/e"));
  EXPECT_EQ(PathKind::kDirectory, KindOfPath(dir / "d\\e"));
  EXPECT_EQ(PathKind::kFile, KindOfPath(dir.path() + "/f"));
  EXPECT_EQ(PathKind::kMissing, KindOfPath(dir / "none"));
  // A missing parent directory gives kMissing too, the same answer as a missing last component.
  EXPECT_EQ(PathKind::kMissing, KindOfPath(dir / "none\\f"));
}

TEST(WindowsPlatform, ListingKeepsTheNamesAndSortsThemByBytes) {
  TempDir dir;
  for (const char* name : {"a.lmk", "POI.LMK", "Z.lmk", "b.Lmq", "lmk"}) WriteFileBytes(dir / name, "x");
  CreateDirectoryExclusive(dir / "x.lmk");
  // Byte order puts upper case first: P is 0x50, Z is 0x5A and a is 0x61, so "Z.lmk" precedes
  // "a.lmk". The directory x.lmk is listed as well, told apart only by its flag.
  const std::vector<std::pair<std::string, bool>> expected = {
      {"POI.LMK", false}, {"Z.lmk", false}, {"a.lmk", false}, {"b.Lmq", false}, {"lmk", false}, {"x.lmk", true}};
  // The same listing with a trailing separator of either kind.
  for (const std::string& path : {dir.path(), dir.path() + "\\", dir.path() + "/"}) {
    std::vector<DirectoryEntry> entries;
    ASSERT_TRUE(ListDirectory(path, &entries)) << path;
    std::vector<std::pair<std::string, bool>> got;
    for (const DirectoryEntry& e : entries) got.emplace_back(e.name, e.isDirectory);
    EXPECT_EQ(expected, got) << path;
  }
  // A fresh vector, so that the check below shows a failed listing adding no entries.
  std::vector<DirectoryEntry> entries;
  EXPECT_FALSE(ListDirectory(dir / "none", &entries));
  EXPECT_TRUE(entries.empty());
}

TEST(WindowsPlatform, CurrentDirectoryEndsInTheSeparatorOnlyAtADriveRoot) {
  // The current directory belongs to the whole process, so it is noted here and set back before
  // the results are checked.
  std::string before = CurrentDirectory();
  ASSERT_FALSE(before.empty());
  TempDir dir;
  ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
  std::string inside = CurrentDirectory();
  // Takes the drive from the path: "C:\Temp\x" gives "C:\". The checks on the length and the colon
  // below make sure that it really was a drive path.
  std::string root = inside.substr(0, 3);  // "C:\"
  ASSERT_TRUE(SetCurrentDirectoryA(root.c_str()));
  std::string atRoot = CurrentDirectory();
  // Comes before the checks because Windows does not remove a directory that is a process's
  // current one, and because the ASSERT below may leave the test early.
  ASSERT_TRUE(SetCurrentDirectoryA(before.c_str()));
  EXPECT_EQ(FullPath(dir.path()), inside);
  EXPECT_NE('\\', inside.back());
  ASSERT_EQ(3u, root.size());
  EXPECT_EQ(':', root[1]) << root;
  EXPECT_EQ(root, atRoot);
}

TEST(WindowsPlatform, RemovingATreeTakesReadOnlyFilesAndLeavesLinkTargets) {
  TempDir dir;
  std::string tree = dir / "tree";
  ASSERT_TRUE(CreateDirectoryExclusive(tree));
  ASSERT_TRUE(CreateDirectoryExclusive(tree + "\\sub"));
  WriteFileBytes(tree + "\\sub\\a", "a");
  WriteFileBytes(tree + "\\ro", "r");
  // Windows refuses to delete a file with this attribute, so the removal succeeds only if it
  // clears the attribute first.
  ASSERT_TRUE(SetFileAttributesA((tree + "\\ro").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(RemoveDirectoryTree(tree));
  EXPECT_EQ(PathKind::kMissing, KindOfPath(tree));
  EXPECT_TRUE(RemoveDirectoryTree(tree));  // nothing left to remove is no failure

  std::string target = dir / "target";
  ASSERT_TRUE(CreateDirectoryExclusive(target));
  WriteFileBytes(target + "\\keep", "keep");
  // The same name can be made exclusively again because the removal above took the whole tree
  // away.
  ASSERT_TRUE(CreateDirectoryExclusive(tree));
  std::string link = tree + "\\link";
  // Without developer mode or administrator rights Windows makes no links,
  // and some systems claim success without making one.
  const DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  // The result is ignored on purpose; the attributes read next decide whether there is a link.
  CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged);
  DWORD attributes = GetFileAttributesA(link.c_str());
  // GetFileAttributesA describes the link itself, not its target. INVALID_FILE_ATTRIBUTES has
  // every bit set, so the reparse bit alone would take a missing link for a real one; hence the
  // first test.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    GTEST_SKIP() << "this system made no directory link";
  }
  EXPECT_TRUE(RemoveDirectoryTree(tree));
  EXPECT_EQ(PathKind::kMissing, KindOfPath(tree));
  // The link has gone with the tree, but what it pointed to is still there: the removal must
  // delete a link as an entry and not descend through it.
  EXPECT_EQ("keep", ReadFileBytes(target + "\\keep"));
}

TEST(WindowsPlatform, InstallingIsOneMoveAndFailsOverAnOpenFile) {
  TempDir dir;
  WriteFileBytes(dir / "new", "new");
  WriteFileBytes(dir / "old", "old");
  EXPECT_EQ(InstallResult::kInstalled, InstallFile(dir / "new", dir / "old", InstallMode::kReplace));
  EXPECT_EQ("new", ReadFileBytes(dir / "old"));
  EXPECT_EQ(PathKind::kMissing, KindOfPath(dir / "new"));

  // A reader that did not allow deletion (as std::fopen opens) keeps the old
  // file in place, whole; the move fails and leaves both files.
  WriteFileBytes(dir / "next", "next");
  // The C runtime opens without delete sharing, so for as long as this handle is open no other
  // file can be moved over the name.
  std::FILE* held = std::fopen((dir / "old").c_str(), "rb");
  ASSERT_NE(nullptr, held);
  EXPECT_EQ(InstallResult::kMoveFailed, InstallFile(dir / "next", dir / "old", InstallMode::kReplace));
  // Closed before the checks, which then read both files without the handle in the way.
  std::fclose(held);
  EXPECT_EQ("new", ReadFileBytes(dir / "old"));
  EXPECT_EQ("next", ReadFileBytes(dir / "next"));

  // Without replacing: a taken name stays as it is.
  EXPECT_EQ(InstallResult::kNameTaken, InstallFile(dir / "next", dir / "old", InstallMode::kNoReplace));
  EXPECT_EQ("new", ReadFileBytes(dir / "old"));
  // "next" is still there to be moved, since neither of the two failed installs used up its
  // source.
  EXPECT_EQ(InstallResult::kInstalled, InstallFile(dir / "next", dir / "free", InstallMode::kNoReplace));
  EXPECT_EQ("next", ReadFileBytes(dir / "free"));
  EXPECT_FALSE(NameTaken(dir / "next"));
}

// --- LmkBuild ------------------------------------------------------------

TEST(WindowsBuild, BaseNamesStopAtEitherSeparator) {
  TempDir dir;
  CreateDirectoryExclusive(dir / "data");
  CreateDirectoryExclusive(dir / "my.dir");
  const std::string absolute = FullPath(dir / "data");
  // Only the last extension of the last component goes: "data\pois.old.asc" gives "data\pois.old".
  // A dot in a directory name is no extension, and neither is the leading dot of ".asc", which
  // stays whole as ".asc.lmk". A second argument sets the base name for both outputs, so the icon
  // follows the overlay.
  struct Case {
    std::vector<std::string> args;
    std::string overlay, icon;
  } cases[] = {
      {{"data\\pois.old.asc"}, "data\\pois.old.lmk", "data\\pois.old.bmp"},
      {{"my.dir\\pois"}, "my.dir\\pois.lmk", "my.dir\\pois.bmp"},
      {{".asc"}, ".asc.lmk", ".asc.bmp"},
      {{"data/pois.old.asc"}, "data/pois.old.lmk", "data/pois.old.bmp"},
      {{"my.dir/pois"}, "my.dir/pois.lmk", "my.dir/pois.bmp"},
      {{"pois.asc", "my.dir\\new.lmk"}, "my.dir\\new.lmk", "my.dir\\new.bmp"},
      {{absolute + "\\p.asc"}, absolute + "\\p.lmk", absolute + "\\p.bmp"},
  };
  // Names that hold a drive are used as they are, others from the directory.
  auto resolve = [&dir](const std::string& name) { return name.find(':') == std::string::npos ? dir / name : name; };
  for (const Case& c : cases) {
    // The same single point with a one-letter name in each case, which is why one pair of file
    // sizes fits them all.
    WriteFileBytes(resolve(c.args[0]), "0.001 0.0005 A\n");
    ProcessResult r = RunProcess(LmkBuildPath(), c.args, dir.path());
    EXPECT_EQ(0, r.status) << c.args[0] << "\n" << r.output;
    // The names must be printed as they were typed, with the separators of the argument kept: a
    // case given with "/" is expected back with "/".
    EXPECT_NE(std::string::npos, r.output.find("INPUT:\n\t1) \"" + c.args[0] + "\"  (ASC file)\nOUTPUT:\n\t1) \"" +
                                               c.overlay + "\"\n\t2) \"" + c.icon + "\"\n"))
        << r.output;
    EXPECT_EQ(78u, ReadFileBytes(resolve(c.overlay)).size()) << c.overlay;
    EXPECT_EQ(382u, ReadFileBytes(resolve(c.icon)).size()) << c.icon;
    // The backslash and the slash cases name the same files. Without this removal the later one
    // could pass on what the earlier one left.
    RemoveFile(resolve(c.overlay));
    RemoveFile(resolve(c.icon));
  }
  // These are the directories that the cases wrote to; the empty name stands for the temporary
  // directory itself.
  for (const char* sub : {"", "data", "my.dir"}) EXPECT_TRUE(WorkLeftovers(dir / sub).empty()) << sub;
}

TEST(WindowsBuild, OverlayHeldOpenByAReaderStaysWhole) {
  TempDir dir;
  WriteFileBytes(dir / "pois.asc", "1 1 A\n");
  WriteFileBytes(dir / "pois.lmk", "old overlay");
  // Held open through the whole run, so that LmkBuild's final move onto this name fails.
  std::FILE* held = std::fopen((dir / "pois.lmk").c_str(), "rb");
  ASSERT_NE(nullptr, held);
  ProcessResult r = RunProcess(LmkBuildPath(), {"pois.asc"}, dir.path());
  // Closed before the first ASSERT, which would otherwise return with the file still open.
  std::fclose(held);
  EXPECT_EQ(1, r.status);
  const std::string message = "Error, could not write file pois.lmk\n";
  // Guards the subtraction below: with output shorter than the message it would wrap around, and
  // substr would throw instead of showing what was printed.
  ASSERT_GE(r.output.size(), message.size()) << r.output;
  EXPECT_EQ(message, r.output.substr(r.output.size() - message.size())) << r.output;
  EXPECT_EQ("old overlay", ReadFileBytes(dir / "pois.lmk"));
  EXPECT_TRUE(WorkLeftovers(dir.path()).empty());

  // The same command with the file closed succeeds, which shows that the open handle alone caused
  // the failure above.
  ASSERT_EQ(0, RunProcess(LmkBuildPath(), {"pois.asc"}, dir.path()).status);
  EXPECT_EQ(78u, ReadFileBytes(dir / "pois.lmk").size());
}

// The NUL device is no input: each program refuses it at the open, by the
// kind of the handle, with its own message; nothing is written.
TEST(WindowsPrograms, TheNulDeviceIsRefusedAtTheOpen) {
  TempDir dir;
  ProcessResult build = RunProcess(LmkBuildPath(), {"NUL", "out"}, dir.path());
  EXPECT_EQ(1, build.status);
  const std::string message = "Error, could not open input file NUL\n";
  ASSERT_GE(build.output.size(), message.size()) << build.output;
  EXPECT_EQ(message, build.output.substr(build.output.size() - message.size())) << build.output;

  ProcessResult text = RunProcess(LmkTextPath(), {"NUL", "out.asc"}, dir.path());
  // The status is -1; as an unsigned 32-bit number that is 0xFFFFFFFF.
  EXPECT_EQ(0xFFFFFFFFu, static_cast<DWORD>(text.status));
  EXPECT_EQ(kTextBanner + "Converting NUL -> out.asc\nCan't open NUL\n", text.output);

  ProcessResult info = RunProcess(LmkInfoPath(), {"--check", "NUL"}, dir.path());
  EXPECT_EQ(2, info.status);
  EXPECT_EQ("LmkInfo: NUL: is a device, not an overlay file\n", info.output);
  // One check for all three runs: neither an output nor a work entry may be left behind.
  EXPECT_TRUE(ListNames(dir.path()).empty());
}

// --- LmkText -------------------------------------------------------------

TEST(WindowsText, OneArgumentReplacesTheExtensionOfTheLastComponent) {
  // The literal drive path, in a directory made new for this test.
  OwnedDirectory maps("C:\\my.maps");
  if (maps.path().empty()) GTEST_SKIP() << "C:\\my.maps exists already or cannot be made";
  TempDir dir;
  CreateDirectoryExclusive(dir / "my.dir");
  // The extension begins at the first dot of the last component, unlike in LmkBuild:
  // "my.dir\my.poi.lmk" becomes "my.dir\my.asc". A dot in a directory name does not count, so
  // "my.dir\poi" only gains ".asc".
  struct Case {
    std::string input, output;
  } cases[] = {
      {"C:\\my.maps\\poi.lmk", "C:\\my.maps\\poi.asc"},
      {"C:/my.maps/poi.lmk", "C:/my.maps/poi.asc"},
      {".\\poi.lmk", ".\\poi.asc"},
      {"my.dir\\poi", "my.dir\\poi.asc"},
      {"my.dir\\my.poi.lmk", "my.dir\\my.asc"},
      {"POI.LMK", "POI.asc"},
  };
  for (const Case& c : cases) {
    // A colon in second place marks a full drive path; the other names are relative to the
    // directory that the program runs in. Each name in the table has at least two characters, so
    // the index is valid.
    std::string input = c.input[1] == ':' ? c.input : dir / c.input;
    std::string output = c.output[1] == ':' ? c.output : dir / c.output;
    WriteFileBytes(input, LmkPoint(1, 2, "p"));
    ProcessResult r = RunProcess(LmkTextPath(), {c.input}, dir.path());
    EXPECT_EQ(0, r.status) << c.input;
    EXPECT_EQ(kTextBanner + Converting(c.input, c.output), r.output) << c.input;
    // The heading inside the text also names the input as it was typed, not as a full path.
    EXPECT_EQ(PointText(c.input, "p"), ReadFileBytes(output)) << c.input;
    // The first two cases are the same file spelled with different separators, so the second must
    // not find the text of the first.
    RemoveFile(input);
    RemoveFile(output);
  }
}

// The listing finds overlay files in any letter case; full paths hold one
// backslash before the name; only ".lmk" and ".lmq" exactly are converted.
TEST(WindowsText, BatchGivesFullPathsWithOneBackslash) {
  TempDir dir;
  const std::string point = LmkPoint(1, 2, "p");
  // Names on both sides of the rule. "notes.txt", "lmk" and "a.lmkx" hold a valid point but have
  // other extensions or none, and "my.poi.lmk" is passed over although it ends in ".lmk".
  for (const char* name : {"POI.LMK", "a.lmk", "my.poi.lmk", "notes.txt", "lmk", "a.lmkx"}) {
    WriteFileBytes(dir / name, point);
  }
  WriteFileBytes(dir / "b.Lmq", LmqPoint(1, 2, "q"));
  // A directory with an overlay's name must not be taken for an input.
  CreateDirectoryExclusive(dir / "x.lmk");
  const std::string d = FullPath(dir.path()) + "\\";
  ProcessResult r = RunProcess(LmkTextPath(), {}, dir.path());
  EXPECT_EQ(0, r.status);
  // The files are taken in byte order, and the extension is printed in lower case whatever the
  // listing holds: POI.LMK appears as POI.lmk. That name still opens the file because the file
  // system ignores case.
  EXPECT_EQ(kTextBanner + Converting(d + "POI.lmk", d + "POI.asc") + Converting(d + "a.lmk", d + "a.asc") +
                Converting(d + "b.lmq", d + "b.asc"),
            r.output);
  EXPECT_EQ(std::string::npos, r.output.find("\\\\"));
  EXPECT_EQ(PointText(d + "POI.lmk", "p"), ReadFileBytes(dir / "POI.asc"));
  EXPECT_EQ(PointText(d + "b.lmq", "q"), ReadFileBytes(dir / "b.asc"));
  // The complete listing proves the negative cases: there are three new .asc files and none for
  // the names passed over. The originals keep their letter case.
  EXPECT_EQ((std::vector<std::string>{"POI.LMK", "POI.asc", "a.asc", "a.lmk", "a.lmkx", "b.Lmq", "b.asc", "lmk",
                                      "my.poi.lmk", "notes.txt", "x.lmk"}),
            ListNames(dir.path()));
}

TEST(WindowsText, BatchAtADriveRootGivesOneBackslashAfterTheDrive) {
  // The temporary directory is gone again after this statement; only the drive it was on is used,
  // such as "C:\".
  const std::string root = FullPath(TempDir().path()).substr(0, 3);
  ASSERT_EQ(":\\", root.substr(1));
  // Only where the root holds no overlay of anybody else's, and lets a file be
  // made there.
  for (const std::string& name : ListNames(root)) {
    // A batch run at the root would convert each overlay found there, so one in any letter case
    // ends the test before anything is written.
    std::size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    // std::tolower is undefined for negative values, and a char above 0x7F can be negative; hence
    // the cast to unsigned char first.
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == ".lmk" || ext == ".lmq") GTEST_SKIP() << root << " holds " << name;
  }
  const std::string input = root + "POI.LMK", output = root + "POI.asc";
  // CREATE_NEW fails when the name exists, so a file that appeared since the listing is not
  // overwritten.
  HANDLE made = CreateFileA(input.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (made == INVALID_HANDLE_VALUE) GTEST_SKIP() << "cannot make " << input;
  // The handle was opened with no sharing, so it must be closed before WriteFileBytes can open the
  // file.
  CloseHandle(made);
  WriteFileBytes(input, LmkPoint(1, 2, "p"));
  // The run would write over this file. By now the input is known to be this test's own, so it
  // alone is removed before skipping.
  if (KindOfPath(output) != PathKind::kMissing) {
    RemoveFile(input);
    GTEST_SKIP() << output << " exists";
  }
  ProcessResult r = RunProcess(LmkTextPath(), {}, root);
  // Read before the removal, and both files are removed before the checks, so that the root is
  // left as it was found whatever they show.
  std::string text = ReadFileBytes(output);
  RemoveFile(input);
  RemoveFile(output);
  EXPECT_EQ(0, r.status);
  // The root already ends in its backslash, so the expected name is "C:\POI.lmk" with no second
  // one.
  EXPECT_EQ(kTextBanner + Converting(root + "POI.lmk", root + "POI.asc"), r.output);
  EXPECT_EQ(PointText(root + "POI.lmk", "p"), text);
}

// Negative statuses as a Windows caller gets them: the 32-bit exit code of
// the process, and %ERRORLEVEL% in cmd. The console text is in text mode.
// The fault seam and the durable finish as Windows runs them: a read that
// fails is not taken for the end of the input and leaves no text; a text is
// flushed to the disk before it is moved to its name.
TEST(WindowsText, ReadErrorsAndTheDurableFinish) {
  TempDir dir, traces;
  WriteFileBytes(dir / "in.lmk", LmkPoint(1, 2, "p"));
  // The programs inherit these; this process has read its own already.
  ASSERT_TRUE(SetEnvironmentVariableA("LMK_FAULT", "read:1"));
  ProcessResult failed = RunProcess(LmkTextPath(), {"in.lmk", "out.asc"}, dir.path());
  // A null value deletes the variable; left set, it would make the next run fail as well.
  SetEnvironmentVariableA("LMK_FAULT", nullptr);
  EXPECT_EQ(0xFFFFFFFFu, static_cast<DWORD>(failed.status));
  EXPECT_EQ(kTextBanner + Converting("in.lmk", "out.asc") + "Can't read in.lmk\n", failed.output);
  // Only the input remains: neither a partial out.asc nor a temporary file.
  EXPECT_EQ(std::vector<std::string>{"in.lmk"}, ListNames(dir.path()));

  // The trace goes to a directory of its own, so that the listing of `dir` below shows just the
  // input and the text.
  const std::string trace = traces / "trace";
  ASSERT_TRUE(SetEnvironmentVariableA("LMK_FAULT_TRACE", trace.c_str()));
  ProcessResult made = RunProcess(LmkTextPath(), {"in.lmk", "out.asc"}, dir.path());
  SetEnvironmentVariableA("LMK_FAULT_TRACE", nullptr);
  EXPECT_EQ(0, made.status) << made.output;
  EXPECT_EQ(PointText("in.lmk", "p"), ReadFileBytes(dir / "out.asc"));
  EXPECT_EQ((std::vector<std::string>{"in.lmk", "out.asc"}), ListNames(dir.path()));
  std::string calls = ReadFileBytes(trace);
  std::size_t sync = calls.find("fsync "), move = calls.find("rename ");
  // Both finds must be checked before the order is: npos is the largest size_t, so a trace without
  // a rename would still satisfy sync < move.
  ASSERT_NE(std::string::npos, sync) << calls;
  ASSERT_NE(std::string::npos, move) << calls;
  EXPECT_LT(sync, move) << calls;
}

TEST(WindowsText, ExitStatusesAsACallerSeesThem) {
  TempDir dir;
  // A good point followed by a record of type 7. Its length of 10 is consistent, 1 + 4 + 5 bytes
  // with "abcde", so it is the type that stops the program and not a broken size.
  WriteFileBytes(dir / "bad.lmk", LmkPoint(1, 2, "p") + std::string(1, '\x07') + Le32(10) + "abcde");
  ProcessResult three = RunProcess(LmkTextPath(), {"a", "b", "c"}, dir.path());
  EXPECT_EQ(0xFFFFFFFFu, static_cast<DWORD>(three.status));
  ProcessResult bad = RunProcess(LmkTextPath(), {"bad.lmk", "bad.asc"}, dir.path());
  // -6 as an unsigned 32-bit number: 0x100000000 - 6 = 0xFFFFFFFA.
  EXPECT_EQ(0xFFFFFFFAu, static_cast<DWORD>(bad.status));
  EXPECT_EQ(kTextBanner + Converting("bad.lmk", "bad.asc") + "Record type unknown in this version of LmkText\n",
            bad.output);
  // The batch file below converts to the same name, and that run is to start without an earlier
  // output.
  RemoveFile(dir / "bad.asc");

  // The batch file runs in the temporary directory, where a relative path to the programs would
  // not lead to them.
  const std::string text = FullPath(LmkTextPath()), build = FullPath(LmkBuildPath());
  WriteFileBytes(dir / "pois.asc", "1 1 A\n");
  // Each echo stands on a line of its own because cmd replaces %ERRORLEVEL% when it reads a line,
  // so the value is that of the program on the line before. The last line makes cmd itself return
  // 0 although the build before it failed.
  WriteFileBytes(dir / "run.bat",
                 "@echo off\r\n"
                 "\"" + text + "\" a b c > three.txt\r\n"
                 "echo three %ERRORLEVEL%\r\n"
                 "\"" + text + "\" bad.lmk bad.asc > bad.txt\r\n"
                 "echo bad %ERRORLEVEL%\r\n"
                 "\"" + build + "\" pois.asc > nul\r\n"
                 "echo built %ERRORLEVEL%\r\n"
                 "\"" + build + "\" none.asc > nul\r\n"
                 "echo failed %ERRORLEVEL%\r\n"
                 "exit /b 0\r\n");
  char system[MAX_PATH];
  UINT n = GetSystemDirectoryA(system, sizeof(system));
  ASSERT_GT(n, 0u);
  ProcessResult cmd = RunProcess(std::string(system, n) + "\\cmd.exe", {"/c", "run.bat"}, dir.path());
  EXPECT_EQ(0, cmd.status);
  // cmd shows the 32-bit code as a signed number, so 0xFFFFFFFF appears as -1 and 0xFFFFFFFA as
  // -6.
  EXPECT_EQ("three -1\nbad -6\nbuilt 0\nfailed 1\n", cmd.output);
  // Here the bytes come from a file that cmd redirected to, so the \r\n of text mode is visible.
  EXPECT_EQ("LmkText version 1.1\r\nUsage:\r\n\tLmkText [filename.LMx] [output-file]\r\n",
            ReadFileBytes(dir / "three.txt"));
  EXPECT_EQ("LmkText version 1.1\r\nUsage:\r\n\tLmkText [filename.LMx] [output-file]\r\n"
            "Converting bad.lmk -> bad.asc\r\nRecord type unknown in this version of LmkText\r\n",
            ReadFileBytes(dir / "bad.txt"));
}

// Names are bytes of the ANSI code page from the command line to the file
// system and back through the listing.
TEST(WindowsText, AnsiNamesPassUnchanged) {
  // The bytes below stand for accented letters in code page 1252; another code page may read them
  // differently or not accept them at all.
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP();
  TempDir dir;
  const std::string name = "\xC4rger \xE9t\xE9";
  WriteFileBytes(dir / (name + ".txt"), "1 1 \"Caf\xE9\"\n");
  ProcessResult built = RunProcess(LmkBuildPath(), {name + ".txt"}, dir.path());
  EXPECT_EQ(0, built.status) << built.output;
  // 78 bytes is the size with a one-letter name, as in the tests above; "Caf\xE9" has four bytes
  // in this code page, three more.
  EXPECT_EQ(78u + 3u, ReadFileBytes(dir / (name + ".lmk")).size());
  const std::string d = FullPath(dir.path()) + "\\";
  // Without arguments the name comes from the directory listing, not from the command line, so
  // this run covers the way back.
  ProcessResult dumped = RunProcess(LmkTextPath(), {}, dir.path());
  EXPECT_EQ(0, dumped.status);
  EXPECT_EQ(kTextBanner + Converting(d + name + ".lmk", d + name + ".asc"), dumped.output);
  EXPECT_EQ(PathKind::kFile, KindOfPath(dir / (name + ".bmp")));
}

}  // namespace
}  // namespace lmk::test

#endif  // _WIN32
