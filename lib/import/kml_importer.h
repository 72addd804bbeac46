// Imports the placemarks of a KML file that have a point.
#ifndef LMK_LIB_IMPORT_KML_IMPORTER_H_
#define LMK_LIB_IMPORT_KML_IMPORTER_H_

#include <string>

#include "lib/import/imported_points.h"
#include "lib/import/import_options.h"
#include "lib/import/messages.h"
#include "lib/io/file_reader.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Reads the opened `input` (named `inputName` in the messages): each Point
// of a Placemark, in any Document or Folder and inside MultiGeometry too,
// is a point, numbered from 1 in file order, at the first two numbers of
// its <coordinates> ("lon,lat[,alt]"); it has the placemark's <name>, its
// <description> without markup as second string, and its <address> as
// third. A placemark without a Point is counted in the note after the
// count line by its geometry: "LineString", "Polygon", ... or "placemark
// without geometry". False after XML that is not well formed or a read
// error, its message sent.
bool ImportKml(const std::string& inputName, FileReader* input, const ImportOptions& options, ImportedPoints* points,
               WorkerPool& pool, const MessageSink& messages);

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_KML_IMPORTER_H_
