// What the user says of the inputs of a build beyond their names: the
// encodings of the input's and of the overlay's strings, and which columns
// or properties give the coordinates and the strings.
#ifndef LMK_LIB_IMPORT_IMPORT_OPTIONS_H_
#define LMK_LIB_IMPORT_IMPORT_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lmk/code_page.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// UTF-8 or one of the 8-bit code pages.
struct TextEncoding {
  bool utf8 = false;
  CodePage page = CodePage::kCp1252;

  // "UTF-8" or the page's name as iconv spells it.
  std::string_view Name() const { return utf8 ? std::string_view("UTF-8") : CodePageName(page); }
  bool operator==(const TextEncoding&) const = default;
};

// The encoding `name` names (UTF-8 by any of its names, or a code page by
// any of its), or none.
std::optional<TextEncoding> FindTextEncoding(std::string_view name);

// The columns (CSV) or properties (GeoJSON) that give each field, as the
// user listed them, in the order to try: the first one present and not
// empty counts. An empty list means the library's alias table.
struct FieldColumns {
  std::vector<std::string> longitude, latitude, name, second, third;
};

struct ImportOptions {
  // The encoding of the input's strings. None: POI text and LMQ strings
  // are taken as bytes; CSV, GeoJSON, GPX and KML are read as UTF-8 (XML
  // also by its own declaration).
  std::optional<TextEncoding> input;
  // The encoding of the overlay's strings.
  TextEncoding overlay;
  FieldColumns columns;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_IMPORT_OPTIONS_H_
