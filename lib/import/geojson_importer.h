// Imports a GeoJSON file: the points of a FeatureCollection, a Feature or a
// bare geometry, read as a stream so that the size of the file does not
// matter.
#ifndef LMK_LIB_IMPORT_GEOJSON_IMPORTER_H_
#define LMK_LIB_IMPORT_GEOJSON_IMPORTER_H_

#include <string>
#include <string_view>

#include "lib/import/imported_points.h"
#include "lib/import/import_options.h"
#include "lib/import/messages.h"
#include "lib/io/file_reader.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Reads the opened `input` (named `inputName` in the messages) into
// `points`, in file order. A Point gives one point, a MultiPoint one per
// position, a GeometryCollection those of its Points and MultiPoints; each
// point takes the strings of its feature's properties (the first property
// of each field's list that is present and not empty). Points are numbered
// from 1 in file order in the "Skipping point" lines. Items that hold no
// point are counted by kind in the note after the count line: the other
// geometry types by their names, "empty MultiPoint", "empty
// GeometryCollection", "unknown geometry" and "feature without geometry".
// False after a fatal error, whose message has gone to `messages`: "Error,
// %s at line %d" for a syntax error or a cut file, and for a document that
// is JSON but no GeoJSON object (no FeatureCollection, Feature or geometry
// at its top). `pool` is not needed: the parse is one sequential pass.
bool ImportGeoJson(const std::string& inputName, FileReader* input, const ImportOptions& options,
                   ImportedPoints* points, WorkerPool& pool, const MessageSink& messages);

// A JSON number's text in plain decimal notation: the exponent, if any,
// moves the decimal point ("1.2345e1" is "12.345", "5e-3" is "0.005",
// "-1E+2" is "-100"), so that the coordinate reads as the same number
// written in POI text does. A text without an exponent stays as it is.
// Values too far from zero for any coordinate read as invalid, those too
// close to it as "0", without building their digits.
std::string PlainDecimalText(std::string_view number);

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_GEOJSON_IMPORTER_H_
