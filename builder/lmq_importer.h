// Imports a legacy LMQ overlay file, putting every name into a fixed letter
// case.
#ifndef LMK_BUILDER_LMQ_IMPORTER_H_
#define LMK_BUILDER_LMQ_IMPORTER_H_

#include <string>

#include "builder/imported_points.h"

namespace lmk {

// In place: every letter small (Latin-1), then the first byte of the name
// and every byte after a space capital.
void NormalizeNameCase(char* name);

// False after a fatal error, whose message has been printed.
// Its points go to `points` in file order.
bool ImportLmqFile(const std::string& inputName, ImportedPoints* points);

}  // namespace lmk

#endif  // LMK_BUILDER_LMQ_IMPORTER_H_
