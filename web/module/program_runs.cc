// The three programs as the page runs them: the console programs' own
// drivers on the module's in-memory file system, with what they print
// captured (see output_capture.h). Each returns the program's exit status.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "builder/build_driver.h"
#include "dumper/text_program.h"
#include "info/info_program.h"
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

// Runs a program's whole-program function as its main function would be
// called: argv[0] is the program's name, as the programs print it.
int RunAsMain(int (*run)(int, char**), const char* name, std::vector<std::string> args) {
  args.insert(args.begin(), name);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return run(static_cast<int>(args.size()), argv.data());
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
    case kLmkBuild: return RunAsMain(lmk::RunLmkBuild, "LmkBuild", std::move(args));
    case kLmkText: return RunAsMain(lmk::RunLmkTextProgram, "LmkText", std::move(args));
    case kLmkInfo: return RunAsMain(lmk::RunLmkInfoProgram, "LmkInfo", std::move(args));
  }
  return -1000;
}

}  // extern "C"
