// Helpers shared by the tests: scratch directories, whole-file access and
// running the programs as processes.
#ifndef LMK_TESTS_TEST_SUPPORT_H_
#define LMK_TESTS_TEST_SUPPORT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace lmk::test {

// A new empty directory under the system's temporary directory, removed with
// its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() joined with `name` by the platform separator.
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};

// The four little-endian bytes of a 32-bit value, as the binary files hold it.
std::string Le32(std::int32_t value);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The first file of that name in a folder of PATH, or "" when there is none.
std::string ProgramOnPath(const std::string& name);
// Names in `dir`, sorted; "." and ".." left out.
std::vector<std::string> ListNames(const std::string& dir);

struct ProcessResult {
  int status = -1;     // exit status as the platform reports it (0..255 on POSIX)
  std::string output;  // everything the program wrote to standard output
  std::string errors;  // standard error, from RunProcessSplit (else in `output`)
};

// Runs `program` with `args` in `workingDir`, standard input fed from
// `input`, standard error into the same output as standard output. Nothing
// passes through a shell.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir, const std::string& input = "");

// The same with standard error kept apart.
ProcessResult RunProcessSplit(const std::string& program, const std::vector<std::string>& args,
                              const std::string& workingDir, const std::string& input = "");

// After a run of LmkBuild that ended with status 0: runs LmkInfo --check on
// the overlay it made and records a test failure unless that finds it
// sound. RunProcess and RunChild call it, so every overlay the suite builds
// is checked.
void CheckBuiltOverlay(const std::string& program, const std::vector<std::string>& args,
                       const std::string& workingDir, int status);

// A program's exit status as RunProcess reports it: negative ones as they
// are on Windows, modulo 256 on POSIX.
int ReportedStatus(int status);

// The programs under test.
std::string LmkBuildPath();
std::string LmkTextPath();
std::string LmkInfoPath();
std::string SourceDir();

}  // namespace lmk::test

#endif  // LMK_TESTS_TEST_SUPPORT_H_
