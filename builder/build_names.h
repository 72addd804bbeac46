// The names a build derives from its command line.
#ifndef LMK_BUILDER_BUILD_NAMES_H_
#define LMK_BUILDER_BUILD_NAMES_H_

#include <optional>
#include <string>

namespace lmk {

// The name with its last extension removed. The scan runs from the end and
// stops at a directory separator; a dot that is the first character stays.
std::string DeriveBaseName(const std::string& name);

// The base name of the outputs: the output name less its last extension, or
// the input's when no output name is given. An output name that ends in a
// directory separator is a directory, and the outputs in it are named after
// the input's last path component ("out/" and "data/p.asc" give "out/p").
std::string OutputBaseName(const std::optional<std::string>& output, const std::string& input);

// True when the last three characters are "lmq" in any letter case.
bool IsLegacyInputName(const std::string& name);

// The directory part of `path` with its trailing separator ("" for a name
// without one): where the build keeps its work files beside the output.
std::string DirectoryPrefix(const std::string& path);

}  // namespace lmk

#endif  // LMK_BUILDER_BUILD_NAMES_H_
