// Imports a legacy LMQ overlay file into the category file, putting every
// name into a fixed letter case.
#ifndef LMK_BUILDER_LMQ_IMPORTER_H_
#define LMK_BUILDER_LMQ_IMPORTER_H_

#include <string>

#include "builder/category_file.h"

namespace lmk {

// In place: every letter small (Latin-1), then the first byte of the name
// and every byte after a space capital.
void NormalizeNameCase(char* name);

// False after a fatal error, whose message has been printed.
bool ImportLmqFile(const std::string& inputName, const std::string& categoryPath,
                   CategoryFileWriter* category);

}  // namespace lmk

#endif  // LMK_BUILDER_LMQ_IMPORTER_H_
