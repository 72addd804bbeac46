/*
 * Works out names from the text of paths alone. OutputBaseName picks the output or the input name
 * and leaves the cutting of the extension to DeriveBaseName.
 */
#include "builder/build_names.h"

#include <cctype>

#include "lib/platform/platform.h"

namespace lmk {

std::string DeriveBaseName(const std::string& name) {
  // Index 0 is not examined, so ".asc" stays whole; in "a.b/c" the separator is met before the
  // directory's dot.
  for (std::size_t i = name.size(); i-- > 1;) {
    if (name[i] == '.') return name.substr(0, i);
    if (IsPathSeparator(name[i])) break;
  }
  return name;
}

std::string OutputBaseName(const std::optional<std::string>& output, const std::string& input) {
  if (!output) return DeriveBaseName(input);
  if (output->empty() || !IsPathSeparator(output->back())) return DeriveBaseName(*output);
  // Cut to the last component first: "data/.asc" becomes ".asc", whose leading dot DeriveBaseName
  // then keeps.
  std::size_t start = input.size();
  while (start > 0 && !IsPathSeparator(input[start - 1])) --start;
  return *output + DeriveBaseName(input.substr(start));
}

bool IsLegacyInputName(const std::string& name) {
  if (name.size() < 3) return false;
  const char* tail = name.c_str() + name.size() - 3;
  // tolower is undefined for negative values, which a plain char may hold.
  return std::tolower(static_cast<unsigned char>(tail[0])) == 'l' &&
         std::tolower(static_cast<unsigned char>(tail[1])) == 'm' &&
         std::tolower(static_cast<unsigned char>(tail[2])) == 'q';
}

std::string DirectoryPrefix(const std::string& path) {
  for (std::size_t i = path.size(); i-- > 0;) {
    if (IsPathSeparator(path[i])) return path.substr(0, i + 1);
  }
  return std::string();
}

}  // namespace lmk
