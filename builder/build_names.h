// The names a build derives from its command line.
#ifndef LMK_BUILDER_BUILD_NAMES_H_
#define LMK_BUILDER_BUILD_NAMES_H_

#include <string>

namespace lmk {

// The name with its last extension removed. The scan runs from the end and
// stops at a directory separator; a dot that is the first character stays.
std::string DeriveBaseName(const std::string& name);

// True when the last three characters are "lmq" in any letter case.
bool IsLegacyInputName(const std::string& name);

// The directory part of `path` with its trailing separator ("" for a name
// without one): where the build keeps its work files beside the output.
std::string DirectoryPrefix(const std::string& path);

}  // namespace lmk

#endif  // LMK_BUILDER_BUILD_NAMES_H_
