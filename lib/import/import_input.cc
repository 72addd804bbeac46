/*
 * Hands one input to the importer that its kind selects and passes that importer's result straight
 * back. The facts are reset first, so a caller may reuse the same object for several inputs.
 */
#include "lib/import/import_input.h"

#include "lib/import/csv_importer.h"
#include "lib/import/geojson_importer.h"
#include "lib/import/gpx_importer.h"
#include "lib/import/kml_importer.h"
#include "lib/import/lmq_importer.h"
#include "lib/import/text_importer.h"

LMK_BEGIN_NAMESPACE

bool ImportInput(InputKind kind, const std::string& inputName, FileReader* input, const ImportOptions& options,
                 ImportedPoints* points, WorkerPool& pool, const MessageSink& messages, ImportFacts* facts) {
  *facts = ImportFacts();
  switch (kind) {
    case InputKind::kLmq:
      return ImportLmqFile(inputName, input, options, points, pool, messages);
    case InputKind::kCsv:
      return ImportCsv(inputName, input, options, points, pool, messages);
    case InputKind::kGeoJson:
      return ImportGeoJson(inputName, input, options, points, pool, messages);
    case InputKind::kGpx:
      return ImportGpx(inputName, input, options, points, pool, messages);
    case InputKind::kKml:
      return ImportKml(inputName, input, options, points, pool, messages);
    // Shares its branch with default, so a value outside the listed kinds is read as POI text.
    // This importer alone is given the flag to set; after the others it stays false.
    case InputKind::kPoiText:
    default:
      return ImportPoiText(inputName, input, options, points, pool, messages, &facts->looksUtf8);
  }
}

LMK_END_NAMESPACE
