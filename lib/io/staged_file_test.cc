#include "lib/io/staged_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::ListNames;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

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
      {"name taken", "old", Finish::kInstall, InstallMode::kNoReplace, InstallResult::kNameTaken, "old"},
      {"abandoned", "old", Finish::kAbandon, InstallMode::kReplace, InstallResult::kInstalled, "old"},
      {"abandoned, no old file", nullptr, Finish::kAbandon, InstallMode::kReplace, InstallResult::kInstalled,
       nullptr},
      {"a write after the close", "old", Finish::kFailedWrite, InstallMode::kReplace,
       InstallResult::kWriteFailed, "old"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string target = dir / "pois.lmk";
    if (c.existing) WriteFileBytes(target, c.existing);
    {
      StagedFile staged;
      ASSERT_TRUE(staged.Begin(target, ".test-")) << c.what;
      EXPECT_EQ(staged.temporary().rfind(dir / ".test-", 0), 0u) << staged.temporary();
      ASSERT_FALSE(staged.sink()->Write("new", 3));
      // The target is untouched until the install.
      EXPECT_EQ(ListNames(dir.path()).size(), c.existing ? 2u : 1u) << c.what;
      if (c.existing) {
        EXPECT_EQ(ReadFileBytes(target), c.existing) << c.what;
      }
      if (c.finish == Finish::kFailedWrite) {
        // Taken into the buffer, with no file left to reach.
        ASSERT_TRUE(staged.Close());
        static_cast<void>(staged.sink()->Write("more", 4));
      }
      if (c.finish != Finish::kAbandon) {
        EXPECT_EQ(staged.Install(c.mode), c.result) << c.what;
      }
    }
    std::vector<std::string> expected;
    if (c.after) expected.push_back("pois.lmk");
    EXPECT_EQ(ListNames(dir.path()), expected) << c.what;
    if (c.after) {
      EXPECT_EQ(ReadFileBytes(target), c.after) << c.what;
    }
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
  StagedFile staged;
  ASSERT_TRUE(staged.Begin(target, ".test-"));
  ASSERT_FALSE(staged.sink()->Write("new", 3));
  EXPECT_EQ(staged.Install(InstallMode::kReplace), InstallResult::kInstalled);
  EXPECT_EQ(ReadFileBytes(target), "new");

  StagedFile missing;
  EXPECT_FALSE(missing.Begin(dir / "no such directory/pois.lmk", ".test-"));
  EXPECT_EQ(missing.temporary(), "");
  EXPECT_EQ(missing.Install(InstallMode::kReplace), InstallResult::kWriteFailed);
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{std::string(251, 'n') + ".lmk"}));
}

}  // namespace
}  // namespace lmk
