// What an LmkBuild command line asks for: its options, its inputs and the
// name of its outputs.
#ifndef LMK_BUILDER_BUILD_COMMAND_LINE_H_
#define LMK_BUILDER_BUILD_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <vector>

#include "lib/import/import_options.h"

namespace lmk {

struct BuildCommandLine {
  enum class Action {
    kBuild,
    kHelp,
    kVersion,
    kUsageError,   // no input
    kOptionError,  // `error` holds the line that says why
  };
  Action action = Action::kBuild;
  std::string error;
  std::vector<std::string> inputs;  // one, or with -o one or more
  std::optional<std::string> output;
  // -o: every file name is an input, and the imports' lines are prefixed
  // with the name of their input.
  bool outputOption = false;
  // --icon: the BMP file the icon is made from, instead of the fixed one.
  std::optional<std::string> icon;
  // --encoding, --overlay-encoding and the columns of --name, --second,
  // --third, --lon and --lat.
  ImportOptions import;
};

// `argc` and `argv` as main has them.
BuildCommandLine ReadBuildCommandLine(int argc, char** argv);

}  // namespace lmk

#endif  // LMK_BUILDER_BUILD_COMMAND_LINE_H_
