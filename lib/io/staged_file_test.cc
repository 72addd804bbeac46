#include "lib/io/staged_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::FileExists;
using test::ListNames;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

using Staging = StagedFile::Staging;

const char* NameOf(Staging staging) {
  switch (staging) {
    case Staging::kNamed:
      return "named";
    case Staging::kUnnamed:
      return "unnamed";
    case Staging::kLockedName:
      return "locked name";
  }
  return "?";
}

constexpr Staging kStagings[] = {Staging::kNamed, Staging::kUnnamed, Staging::kLockedName};

// Where the system has unnamed files, the tests' directories have them too.
bool UnnamedExpected(Staging staging) {
#if defined(__linux__)
  return staging == Staging::kUnnamed;
#else
  (void)staging;
  return false;
#endif
}

TEST(StagedFile, TheTargetHoldsTheOldFileOrTheWholeNewOneAndNothingIsLeftBeside) {
  enum class Finish { kInstall, kAbandon, kFailedWrite };
  struct Case {
    const char* what;
    const char* existing;  // the target's bytes before, or null for none
    Finish finish;
    InstallMode mode;
    InstallResult result;  // of the install
    const char* after;     // the target's bytes after, or null for none
  };
  const Case cases[] = {
      {"new name", nullptr, Finish::kInstall, InstallMode::kNoReplace, InstallResult::kInstalled, "new"},
      {"replaced", "old", Finish::kInstall, InstallMode::kReplace, InstallResult::kInstalled, "new"},
      {"replaced, no old file", nullptr, Finish::kInstall, InstallMode::kReplace, InstallResult::kInstalled, "new"},
      {"name taken", "old", Finish::kInstall, InstallMode::kNoReplace, InstallResult::kNameTaken, "old"},
      {"abandoned", "old", Finish::kAbandon, InstallMode::kReplace, InstallResult::kInstalled, "old"},
      {"abandoned, no old file", nullptr, Finish::kAbandon, InstallMode::kReplace, InstallResult::kInstalled,
       nullptr},
      {"a write after the close", "old", Finish::kFailedWrite, InstallMode::kReplace,
       InstallResult::kWriteFailed, "old"},
  };
  for (Staging staging : kStagings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(NameOf(staging)) + ": " + c.what);
      TempDir dir;
      const std::string target = dir / "pois.lmk";
      if (c.existing) WriteFileBytes(target, c.existing);
      {
        StagedFile staged;
        ASSERT_TRUE(staged.Begin(target, ".test-", staging));
        EXPECT_EQ(staged.unnamed(), UnnamedExpected(staging));
        if (staged.unnamed()) {
          EXPECT_EQ(staged.temporary(), "");
        } else {
          EXPECT_EQ(staged.temporary().rfind(dir / ".test-", 0), 0u) << staged.temporary();
        }
        ASSERT_FALSE(staged.sink()->Write("new", 3));
        // The target is untouched until the install; an unnamed file shows
        // nowhere.
        std::size_t shown = (c.existing ? 1u : 0u) + (staged.unnamed() ? 0u : 1u);
        EXPECT_EQ(ListNames(dir.path()).size(), shown);
        if (c.existing) {
          EXPECT_EQ(ReadFileBytes(target), c.existing);
        }
        if (c.finish == Finish::kFailedWrite) {
          // Taken into the buffer, with no file left to reach.
          ASSERT_TRUE(staged.Close());
          static_cast<void>(staged.sink()->Write("more", 4));
        }
        if (c.finish != Finish::kAbandon) {
          EXPECT_EQ(staged.Install(c.mode), c.result);
        }
      }
      std::vector<std::string> expected;
      if (c.after) expected.push_back("pois.lmk");
      EXPECT_EQ(ListNames(dir.path()), expected);
      if (c.after) {
        EXPECT_EQ(ReadFileBytes(target), c.after);
      }
    }
  }
}

#if !defined(_WIN32)
std::filesystem::perms PermissionsOf(const std::string& path) {
  return std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
}

// A new file has the permission bits of any file made new (the umask's);
// one that replaces a file has that file's, so that a private overlay stays
// private. (Windows has no such bits.)
TEST(StagedFile, PermissionBitsAreANewFilesOrTheReplacedFilesOwn) {
  namespace fs = std::filesystem;
  for (Staging staging : kStagings) {
    SCOPED_TRACE(NameOf(staging));
    TempDir dir;
    WriteFileBytes(dir / "plain", "");
    const fs::perms usual = PermissionsOf(dir / "plain");
    WriteFileBytes(dir / "private.lmk", "old");
    fs::permissions(dir / "private.lmk", fs::perms::owner_read | fs::perms::owner_write);
    for (const char* name : {"new.lmk", "private.lmk"}) {
      StagedFile staged;
      ASSERT_TRUE(staged.Begin(dir / name, ".test-", staging));
      ASSERT_FALSE(staged.sink()->Write("new", 3));
      ASSERT_EQ(staged.Install(InstallMode::kReplace), InstallResult::kInstalled);
      EXPECT_EQ(ReadFileBytes(dir / name), "new");
    }
    EXPECT_EQ(PermissionsOf(dir / "new.lmk"), usual);
    EXPECT_EQ(PermissionsOf(dir / "private.lmk"), fs::perms::owner_read | fs::perms::owner_write);
  }
}
#endif

// Files of the stem's pattern that a killed writer left go at the next
// staged write in the directory; one a live writer holds locked stays, and
// so does every other name. A named file of the old kind sweeps nothing.
TEST(StagedFile, AbandonedFilesOfTheStemGoUnlessAWriterHoldsThem) {
  const std::vector<std::string> others = {".test-12-x.tmp", ".test-12-34.tmpx", ".test-12-34", ".test-.tmp",
                                           ".other-12-34.tmp", "pois.lmk"};
  for (Staging staging : kStagings) {
    SCOPED_TRACE(NameOf(staging));
    TempDir dir;
    for (const std::string& name : others) WriteFileBytes(dir / name, "kept");
    WriteFileBytes(dir / ".test-12-34.tmp", "left by a killed writer");
    WriteFileBytes(dir / ".test-56-78.tmp", "being written");
    bool lost = true;
    FileHandle live = LockFile(dir / ".test-56-78.tmp", &lost);
#if !defined(_WIN32)
    ASSERT_NE(live, kNoFile);
#endif
    EXPECT_FALSE(lost);

    StagedFile staged;
    ASSERT_TRUE(staged.Begin(dir / "pois.lmk", ".test-", staging));
    std::vector<std::string> expected = others;
    expected.push_back(".test-56-78.tmp");
#if defined(_WIN32)
    // No locks there: nothing is taken for abandoned.
    expected.push_back(".test-12-34.tmp");
#else
    if (staging == Staging::kNamed) expected.push_back(".test-12-34.tmp");
#endif
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> now = ListNames(dir.path());
    if (!staged.temporary().empty()) {
      std::string own = staged.temporary().substr(dir.path().size() + 1);
      // This writer's own file is locked against the next one's sweep.
      if (staging != Staging::kNamed) {
        EXPECT_FALSE(RemoveFileIfUnlocked(staged.temporary())) << own;
      }
      now.erase(std::remove(now.begin(), now.end(), own), now.end());
    }
    EXPECT_EQ(now, expected);
    ASSERT_FALSE(staged.sink()->Write("new", 3));
    EXPECT_EQ(staged.Install(InstallMode::kReplace), InstallResult::kInstalled);
    EXPECT_EQ(ReadFileBytes(dir / "pois.lmk"), "new");
    EXPECT_EQ(ListNames(dir.path()), expected);
    if (live != kNoFile) CloseFile(live);
#if !defined(_WIN32)
    // Once its writer is gone, the last one goes too.
    if (staging != Staging::kNamed) {
      StagedFile next;
      ASSERT_TRUE(next.Begin(dir / "pois.lmk", ".test-", staging));
      next.Abandon();
      EXPECT_FALSE(FileExists(dir / ".test-56-78.tmp"));
    }
#endif
  }
}

TEST(StagedFile, TheTemporaryNameFitsBesideAnyTargetName) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows limits the whole path to 260 characters";
#endif
  TempDir dir;
  // The longest name most file systems take: the temporary file's name
  // cannot be made of it.
  const std::string target = dir / (std::string(251, 'n') + ".lmk");
  for (Staging staging : kStagings) {
    SCOPED_TRACE(NameOf(staging));
    StagedFile staged;
    ASSERT_TRUE(staged.Begin(target, ".test-", staging));
    ASSERT_FALSE(staged.sink()->Write(NameOf(staging), 3));
    EXPECT_EQ(staged.Install(InstallMode::kReplace), InstallResult::kInstalled);
    EXPECT_EQ(ReadFileBytes(target), std::string(NameOf(staging), 3));

    // A missing directory is no reason to try another kind of file.
    StagedFile missing;
    EXPECT_FALSE(missing.Begin(dir / "no such directory/pois.lmk", ".test-", staging));
    EXPECT_EQ(missing.temporary(), "");
    EXPECT_EQ(missing.Install(InstallMode::kReplace), InstallResult::kWriteFailed);
  }
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{std::string(251, 'n') + ".lmk"}));
}

}  // namespace
}  // namespace lmk
