// Imports a legacy LMQ overlay file, putting every name into a fixed letter
// case.
#ifndef LMK_LIB_LMQ_IMPORTER_H_
#define LMK_LIB_LMQ_IMPORTER_H_

#include <string>

#include "lib/import/imported_points.h"
#include "lib/parallel/worker_pool.h"

namespace lmk {

// In place: every letter small (Latin-1), then the first byte of the name
// and every byte after a space capital.
void NormalizeNameCase(char* name);

// False after a fatal error, whose message has been printed.
// Its points go to `points` in file order; its blocks are read on the
// threads of `pool`.
bool ImportLmqFile(const std::string& inputName, ImportedPoints* points, WorkerPool& pool);

}  // namespace lmk

#endif  // LMK_LIB_LMQ_IMPORTER_H_
