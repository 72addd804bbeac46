/*
 * Cuts names at the first dot of the last component: "maps.d/my.poi.lmk" becomes "maps.d/my.asc".
 */
#include "dumper/text_name.h"

#include <new>

#include "lib/platform/platform.h"

namespace lmk {

std::size_t ExtensionStart(const std::string& path) {
  std::size_t component = 0;
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) {
      component = i;
      break;
    }
  }
  return path.find('.', component);
}

bool DeriveTextName(const std::string& name, std::string* textName) {
  try {
    // Without an extension, npos makes substr take the whole name. Built aside, so a failure
    // leaves `*textName` alone.
    std::string made = name.substr(0, ExtensionStart(name));
    made += ".asc";
    *textName = std::move(made);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace lmk
