// The three programs as the page runs them: the console programs' own
// drivers on the module's in-memory file system, with what they print
// captured (see output_capture.h). Each returns the program's exit status.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "builder/build_driver.h"
#include "dumper/dumper_driver.h"
#include "info/info_driver.h"
#include "runtime/allocation_reserve.h"
#include "web/module/output_capture.h"

namespace {

enum Program { kLmkBuild = 0, kLmkText = 1, kLmkInfo = 2 };

// `count` arguments, each ended by a zero byte, one after the other.
std::vector<std::string> SplitArguments(const char* packed, int count) {
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) {
    args.emplace_back(packed);
    packed += args.back().size() + 1;
  }
  return args;
}

// What the console programs' main functions add around their drivers: the
// memory reserve and the one-line report of memory running out.
int RunText(const std::vector<std::string>& args) {
  const char* const kNoMemory = "ERROR: not enough memory\n";
  int status = -1;
  if (!lmk::ReserveMemoryForAllocationFailure()) {
    std::fputs(kNoMemory, stdout);
  } else {
    try {
      status = lmk::RunLmkText(args);
    } catch (const std::bad_alloc&) {
      std::fputs(kNoMemory, stdout);
      status = -1;
    }
  }
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == 0) status = -1;
  return status;
}

int RunInfo(const std::vector<std::string>& args) {
  const char* const kNoMemory = "LmkInfo: not enough memory\n";
  if (!lmk::ReserveMemoryForAllocationFailure()) {
    std::fputs(kNoMemory, stderr);
    return 2;
  }
  try {
    return lmk::RunLmkInfo(args);
  } catch (const std::bad_alloc&) {
    std::fputs(kNoMemory, stderr);
    return 2;
  }
}

int RunBuild(std::vector<std::string> args) {
  args.insert(args.begin(), "LmkBuild");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return lmk::RunLmkBuild(static_cast<int>(args.size()), argv.data());
}

}  // namespace

extern "C" {

// Runs `program` with the arguments after its name (packed as above),
// everything it prints going to the file `outputPath`. Returns its status;
// -1000 when the output could not be captured.
EMSCRIPTEN_KEEPALIVE int lmk_web_run(int program, const char* packed, int count, const char* outputPath) {
  std::vector<std::string> args = SplitArguments(packed, count);
  lmk::web::OutputCapture capture(outputPath);
  if (!capture.ok()) return -1000;
  switch (program) {
    case kLmkBuild: return RunBuild(std::move(args));
    case kLmkText: return RunText(args);
    case kLmkInfo: return RunInfo(args);
  }
  return -1000;
}

}  // extern "C"
