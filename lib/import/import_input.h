// One input of a build imported by the importer of its kind: what LmkBuild
// does with each of its inputs, for any program that builds as it does.
#ifndef LMK_LIB_IMPORT_IMPORT_INPUT_H_
#define LMK_LIB_IMPORT_IMPORT_INPUT_H_

#include <string>

#include "lib/import/imported_points.h"
#include "lib/import/import_options.h"
#include "lib/import/input_kind.h"
#include "lib/import/messages.h"
#include "lib/io/file_reader.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// What an import tells its caller beyond its messages.
struct ImportFacts {
  // POI text read as bytes whose whole file is valid UTF-8 with a byte
  // above ASCII: its strings would reach the device as UTF-8 read as CP1252.
  bool looksUtf8 = false;
};

// Imports `input`, of `kind` (as ConfirmKind gave it), into `points`.
// False after a fatal error, whose message has gone to `messages`.
bool ImportInput(InputKind kind, const std::string& inputName, FileReader* input, const ImportOptions& options,
                 ImportedPoints* points, WorkerPool& pool, const MessageSink& messages, ImportFacts* facts);

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_IMPORT_INPUT_H_
