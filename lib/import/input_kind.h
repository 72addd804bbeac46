// The kinds of input a build reads, told first by the last extension of the
// name and, for the kinds that came after POI text and LMQ, confirmed by how
// the file begins: a file that does not look like what its name says is
// read as POI text, as every file was before those kinds.
#ifndef LMK_LIB_IMPORT_INPUT_KIND_H_
#define LMK_LIB_IMPORT_INPUT_KIND_H_

#include <cstddef>
#include <string_view>

#include "lib/import/import_options.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

enum class InputKind { kPoiText, kLmq, kCsv, kGeoJson, kGpx, kKml };

// By the last extension, in any letter case: .lmq, .csv and .tsv, .geojson
// and .json, .gpx, .kml; any other name is POI text.
InputKind KindOfName(std::string_view name);

// How much of a file's beginning ConfirmKind needs at most.
inline constexpr std::size_t kKindHeadBytes = 64 << 10;

// `named` if the file's first bytes, `head`, confirm it; POI text if they do
// not. POI text and LMQ need no confirmation.
//   JSON: after blanks and a byte-order mark, "{" or "[".
//   GPX, KML: XML whose root element is gpx or kml.
//   CSV: the first line that is neither empty nor a ";" comment is no POI
//   text point and names a longitude and a latitude column (or the columns
//   that `options` give).
InputKind ConfirmKind(InputKind named, std::string_view head, const ImportOptions& options);

// Whether `head` begins as JSON: blanks and a byte-order mark, then "{" or "[".
bool LooksLikeJson(std::string_view head);

// How a build's INPUT line names the kind: "(ASC file)", "(LMQ file)",
// "(CSV file)", "(GeoJSON file)", "(GPX file)", "(KML file)".
std::string_view KindLabel(InputKind kind);

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_INPUT_KIND_H_
