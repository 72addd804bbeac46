/*
 * Settles in two steps how an input is read. KindOfName picks a kind from the name alone, and
 * ConfirmKind then holds that kind against the first bytes and falls back to POI text when they
 * disagree. KindLabel puts the outcome into words. No state is kept between the calls.
 */
#include "lib/import/input_kind.h"

#include "lib/import/column_aliases.h"
#include "lib/import/csv_header.h"
#include "lib/import/xml_reader.h"

LMK_BEGIN_NAMESPACE

namespace {

bool EndsWithNoCase(std::string_view name, std::string_view extension) {
  // Without this test the subtraction below would wrap around for a short name and substr would
  // throw.
  if (name.size() < extension.size()) return false;
  return NamesColumn(name.substr(name.size() - extension.size()), extension);
}

}  // namespace

InputKind KindOfName(std::string_view name) {
  // The last extension only: the part after the last dot of the last
  // component.
  std::size_t slash = name.find_last_of("/\\");
  // Directories are cut off first, so a dot in one does not count: "a.csv/points" leaves "points",
  // which is POI text.
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return InputKind::kPoiText;
  std::string_view extension = last.substr(dot);
  struct Named {
    std::string_view extension;
    InputKind kind;
  };
  static constexpr Named kNamed[] = {
      {".lmq", InputKind::kLmq},         {".csv", InputKind::kCsv}, {".tsv", InputKind::kCsv},
      {".geojson", InputKind::kGeoJson}, {".json", InputKind::kGeoJson}, {".gpx", InputKind::kGpx},
      {".kml", InputKind::kKml},
  };
  for (const Named& n : kNamed) {
    // Equal lengths turn the suffix test into a comparison of the whole extension.
    if (extension.size() == n.extension.size() && EndsWithNoCase(extension, n.extension)) return n.kind;
  }
  return InputKind::kPoiText;
}

bool LooksLikeJson(std::string_view head) {
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  std::size_t i = head.find_first_not_of(" \t\r\n");
  // A head that is empty or all blanks gives npos, which must be ruled out before indexing.
  return i != std::string_view::npos && (head[i] == '{' || head[i] == '[');
}

InputKind ConfirmKind(InputKind named, std::string_view head, const ImportOptions& options) {
  bool confirmed = true;
  switch (named) {
    case InputKind::kPoiText:
    case InputKind::kLmq:
      break;
    case InputKind::kGeoJson:
      confirmed = LooksLikeJson(head);
      break;
    case InputKind::kCsv:
      confirmed = LooksLikeCsv(head, options);
      break;
    case InputKind::kGpx:
    case InputKind::kKml: {
      // XML up to its root element, whose local name is the kind's.
      std::optional<std::string> root = XmlRootName(head, options.input);
      // No root found means not confirmed; the comparison is exact, so a root "KML" fails too.
      confirmed = root && *root == (named == InputKind::kGpx ? "gpx" : "kml");
      break;
    }
  }
  return confirmed ? named : InputKind::kPoiText;
}

std::string_view KindLabel(InputKind kind) {
  switch (kind) {
    case InputKind::kPoiText: return "(ASC file)";
    case InputKind::kLmq: return "(LMQ file)";
    case InputKind::kCsv: return "(CSV file)";
    case InputKind::kGeoJson: return "(GeoJSON file)";
    case InputKind::kGpx: return "(GPX file)";
    case InputKind::kKml: return "(KML file)";
  }
  return "(ASC file)";
}

LMK_END_NAMESPACE
