// Files are finished the durable way, as the system sees it: a recorder
// preloaded into the program (tests/sync_shim) logs the real write, fsync,
// rename and link calls. Each finished file (overlay, icon, text) must have
// been synced after its last write and before it took its name, and its
// directory synced after that; one sync of each per file, none per record.
#if defined(__linux__)

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::test {
namespace {

struct Call {
  std::string kind;  // write, sync, move
  std::string file;  // dev:inode
  std::string directory, name;  // for a move
};

std::vector<Call> ReadLog(const std::string& path) {
  std::vector<Call> calls;
  std::istringstream in(ReadFileBytes(path));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Call call;
    fields >> call.kind >> call.file;
    if (call.kind == "move") fields >> call.directory >> call.name;
    calls.push_back(call);
  }
  return calls;
}

// Runs `program` with the recorder and returns what it logged.
std::vector<Call> Recorded(const std::string& program, const std::vector<std::string>& args, const TempDir& dir,
                           LimitedResult* result) {
  TempDir logDir;
  ChildOptions options;
  options.environment = {"LD_PRELOAD=" LMK_SYNC_SHIM_PATH, "LMK_SYNC_LOG=" + (logDir / "log")};
  // A sanitized program wants its runtime first in the list of libraries;
  // the recorder needs none of its own and may come before it.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  options.environment.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") +
                                ":verify_asan_link_order=0");
  *result = RunChild(program, args, dir.path(), options);
  return ReadLog(logDir / "log");
}

// Checks the order around every move and returns the names taken, in order.
std::vector<std::string> CheckMoves(const std::vector<Call>& calls) {
  std::vector<std::string> names;
  std::map<std::string, int> syncs;
  for (const Call& call : calls) {
    if (call.kind == "sync") ++syncs[call.file];
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind != "move") continue;
    const Call& move = calls[i];
    names.push_back(move.name);
    SCOPED_TRACE(move.name);
    // Before the move: a sync of the file, and no write after it.
    long lastWrite = -1, lastSync = -1;
    for (std::size_t j = 0; j < i; ++j) {
      if (calls[j].file != move.file) continue;
      if (calls[j].kind == "write") lastWrite = static_cast<long>(j);
      if (calls[j].kind == "sync") lastSync = static_cast<long>(j);
    }
    EXPECT_GE(lastWrite, 0) << "no data written to the file";
    EXPECT_GT(lastSync, lastWrite) << "the file was not synced after its last write, before the move";
    EXPECT_EQ(1, syncs[move.file]) << "the file is synced once";
    // After it: a sync of the directory that holds the name now.
    bool directorySynced = false;
    for (std::size_t j = i + 1; j < calls.size() && !directorySynced; ++j) {
      directorySynced = calls[j].kind == "sync" && calls[j].file == move.directory;
    }
    EXPECT_TRUE(directorySynced) << "the directory was not synced after the move";
  }
  return names;
}

int CountOf(const std::vector<Call>& calls, const std::string& kind) {
  int n = 0;
  for (const Call& call : calls) n += call.kind == kind;
  return n;
}

TEST(SyncOrder, EveryFinishedFileIsSyncedBeforeItTakesItsNameAndItsDirectoryAfter) {
  TempDir dir;
  WriteFileBytes(dir / "pois.asc", PoiText(UniformWorldPoints(3000, 71, ExtraStrings::kSome)));
  WriteFileBytes(dir / "pois.lmk", "an earlier overlay");

  LimitedResult build;
  std::vector<Call> built = Recorded(LmkBuildPath(), {"pois.asc"}, dir, &build);
  ASSERT_EQ(0, build.status) << build.output;
  ASSERT_FALSE(built.empty()) << "the recorder saw nothing: was it loaded?";
  EXPECT_EQ((std::vector<std::string>{"pois.bmp", "pois.lmk"}), CheckMoves(built));
  EXPECT_EQ(4, CountOf(built, "sync"));

  LimitedResult dump;
  std::vector<Call> dumped = Recorded(LmkTextPath(), {"pois.lmk", "pois.txt"}, dir, &dump);
  ASSERT_EQ(0, dump.status) << dump.output;
  EXPECT_EQ((std::vector<std::string>{"pois.txt"}), CheckMoves(dumped));
  EXPECT_EQ(2, CountOf(dumped, "sync"));
  // Many records, written in a few large writes, still one sync.
  EXPECT_GT(ReadFileBytes(dir / "pois.txt").size(), 100000u);
}

}  // namespace
}  // namespace lmk::test

#endif  // __linux__
