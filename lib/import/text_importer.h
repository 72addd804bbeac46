// Imports a POI text file.
#ifndef LMK_LIB_TEXT_IMPORTER_H_
#define LMK_LIB_TEXT_IMPORTER_H_

#include <cstdint>
#include <string>

#include "lib/import/import_options.h"
#include "lib/import/imported_points.h"
#include "lib/import/messages.h"
#include "lib/io/file_reader.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/config.h"
#include "lmk/overlay_builder.h"

LMK_BEGIN_NAMESPACE

// Reads `inputName` line by line, its points into `points` in input order,
// reporting bad lines to `messages`, in input order, and then the count of
// the points read; the lines are parsed on the threads of `pool`. False
// after a fatal error, whose message has gone to `messages`.
bool ImportPoiText(const std::string& inputName, ImportedPoints* points, WorkerPool& pool,
                   const MessageSink& messages);

// The same for an input already opened (by OpenInputFile); `inputName` is
// its name in the messages. The count line counts the points of this input
// only, so several inputs can be read into one `points`.
bool ImportPoiText(const std::string& inputName, FileReader* input, ImportedPoints* points,
                   WorkerPool& pool, const MessageSink& messages);

// The same with the encodings of `options`. With `options.input` every
// string of a point is converted into `options.overlay` before its record
// is judged, and the notes of what changed follow the count line (numbered
// by line). Without it the bytes are taken as they are. `*looksUtf8`, when
// given, tells whether a file read without `options.input` is valid UTF-8
// throughout and holds a byte above ASCII.
bool ImportPoiText(const std::string& inputName, FileReader* input, const ImportOptions& options,
                   ImportedPoints* points, WorkerPool& pool, const MessageSink& messages,
                   bool* looksUtf8 = nullptr);

LMK_END_NAMESPACE

#endif  // LMK_LIB_TEXT_IMPORTER_H_
