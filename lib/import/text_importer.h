// Imports a POI text file.
#ifndef LMK_LIB_TEXT_IMPORTER_H_
#define LMK_LIB_TEXT_IMPORTER_H_

#include <cstdint>
#include <string>

#include "lib/import/imported_points.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/overlay_builder.h"

namespace lmk {

// Reads `inputName` line by line, its points into `points` in input order,
// reporting bad lines on standard output; the lines are parsed on the
// threads of `pool`. False after a fatal error, whose message has been
// printed.
bool ImportPoiText(const std::string& inputName, ImportedPoints* points, WorkerPool& pool);

}  // namespace lmk

#endif  // LMK_LIB_TEXT_IMPORTER_H_
