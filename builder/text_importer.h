// Imports a POI text file into the category file.
#ifndef LMK_BUILDER_TEXT_IMPORTER_H_
#define LMK_BUILDER_TEXT_IMPORTER_H_

#include <cstdint>
#include <string>

#include "builder/category_file.h"
#include "lmk/overlay_builder.h"

namespace lmk {

// Reads `inputName` line by line into the category file at `categoryPath`,
// reporting bad lines on standard output. False after a fatal error, whose
// message has been printed.
bool ImportPoiText(const std::string& inputName, const std::string& categoryPath,
                   CategoryFileWriter* category);

}  // namespace lmk

#endif  // LMK_BUILDER_TEXT_IMPORTER_H_
