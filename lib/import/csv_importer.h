// Imports a CSV (or tab-separated) file: a header that names the columns,
// then one point per row.
#ifndef LMK_LIB_IMPORT_CSV_IMPORTER_H_
#define LMK_LIB_IMPORT_CSV_IMPORTER_H_

#include <string>

#include "lib/import/import_options.h"
#include "lib/import/imported_points.h"
#include "lib/import/messages.h"
#include "lib/io/file_reader.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Reads the opened `input` (named `inputName` in the messages) into
// `points`, in input order, its rows parsed on the threads of `pool`.
// Records follow RFC 4180 (quoted cells, "" inside quotes, line ends inside
// quotes, CRLF or LF); a UTF-8 byte-order mark is skipped; the delimiter is
// found from the header. Lines before the header that are empty or ";"
// comments are passed over; the header is row 1. A row whose cells are all
// empty or blank (a blank line, a spreadsheet's ",,,") is passed over
// without a message, though it keeps its row number. Bad rows are reported
// to `messages` ("Skipping row %d: ..."), in input order, then the count
// and the notes of the conversion of the strings. False after a fatal
// error, whose message has gone to `messages`: a coordinate none of whose
// columns the header has, or a read error.
bool ImportCsv(const std::string& inputName, FileReader* input, const ImportOptions& options,
               ImportedPoints* points, WorkerPool& pool, const MessageSink& messages);

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_CSV_IMPORTER_H_
