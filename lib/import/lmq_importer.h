// Imports a legacy LMQ overlay file, putting every name into a fixed letter
// case.
#ifndef LMK_LIB_LMQ_IMPORTER_H_
#define LMK_LIB_LMQ_IMPORTER_H_

#include <string>

#include "lib/import/import_options.h"
#include "lib/import/imported_points.h"
#include "lib/import/messages.h"
#include "lib/io/file_reader.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// In place: every letter small (Latin-1), then the first byte of the name
// and every byte after a space capital.
void NormalizeNameCase(char* name);

// In place: the same rule for the letters A to Z alone, for names whose
// bytes above ASCII are not Latin-1 letters.
void NormalizeAsciiNameCase(char* name);

// False after a fatal error, whose message has gone to `messages`, as have
// those of the points skipped, in file order.
// Its points go to `points` in file order; its blocks are read on the
// threads of `pool`.
bool ImportLmqFile(const std::string& inputName, ImportedPoints* points, WorkerPool& pool,
                   const MessageSink& messages);

// The same for an input already opened (by OpenInputFile); `inputName` is
// its name in the messages. Points already in `points` stay before them.
bool ImportLmqFile(const std::string& inputName, FileReader* input, ImportedPoints* points,
                   WorkerPool& pool, const MessageSink& messages);

// The same with the encodings of `options`. With `options.input` each name
// is converted into `options.overlay` first; the letter case is then fixed
// by NormalizeNameCase when the overlay's page is CP1252, ISO-8859-1 or
// ISO-8859-15, and by NormalizeAsciiNameCase for every other page and for
// UTF-8. The notes of what the conversion changed, numbered by the
// record's offset in the file, follow the import. Without it the names are
// taken as bytes, as above.
bool ImportLmqFile(const std::string& inputName, FileReader* input, const ImportOptions& options,
                   ImportedPoints* points, WorkerPool& pool, const MessageSink& messages);

LMK_END_NAMESPACE

#endif  // LMK_LIB_LMQ_IMPORTER_H_
