// Imports the waypoints of a GPX file (1.0 or 1.1). Routes and tracks hold
// no point of an overlay: they are counted and left out.
#ifndef LMK_LIB_IMPORT_GPX_IMPORTER_H_
#define LMK_LIB_IMPORT_GPX_IMPORTER_H_

#include <string>

#include "lib/import/imported_points.h"
#include "lib/import/import_options.h"
#include "lib/import/messages.h"
#include "lib/io/file_reader.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Reads the opened `input` (named `inputName` in the messages): each wpt
// is a point, numbered from 1 in file order, at its lat and lon
// attributes; its name from <name>, its second string from <desc> or else
// <cmt>, its third from the first <link href> (1.1) or else <url> (1.0).
// Each rte and trk is counted in the note after the count line. False
// after XML that is not well formed or a read error, its message sent.
bool ImportGpx(const std::string& inputName, FileReader* input, const ImportOptions& options, ImportedPoints* points,
               WorkerPool& pool, const MessageSink& messages);

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_GPX_IMPORTER_H_
