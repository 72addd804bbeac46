// Names of the dumper's files: the extension of a path and the name of the
// text file made from an overlay's name.
#ifndef LMK_DUMPER_TEXT_NAME_H_
#define LMK_DUMPER_TEXT_NAME_H_

#include <cstddef>
#include <string>

namespace lmk {

// Where the extension of `path` begins: the first '.' in its last component
// (after the last directory separator). npos when that component has none.
// Dots in directory names play no part.
std::size_t ExtensionStart(const std::string& path);

// Makes `name` with its extension replaced by ".asc", or with ".asc" appended
// when it has none. False when memory ran out.
bool DeriveTextName(const std::string& name, std::string* textName);

}  // namespace lmk

#endif  // LMK_DUMPER_TEXT_NAME_H_
