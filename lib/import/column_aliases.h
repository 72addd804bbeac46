// The names by which a list's columns (or a feature's properties) are
// known to give each field of a point, in the order they are tried. CSV and
// GeoJSON imports and the GDAL plugin's field defaults go by this one table.
#ifndef LMK_LIB_IMPORT_COLUMN_ALIASES_H_
#define LMK_LIB_IMPORT_COLUMN_ALIASES_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/import/import_options.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

enum class PointField { kLongitude, kLatitude, kName, kSecond, kThird };

// The aliases of `field`, in lower case: "lon", "lng", "long", ... "second"
// and "third" come first among theirs, so that the plugin's own exports
// come back as they went out.
std::span<const std::string_view> ColumnAliases(PointField field);

// The names to try for `field`: the user's list from `columns` when there
// is one, else the aliases.
std::vector<std::string> ColumnsToTry(const FieldColumns& columns, PointField field);

// Whether a header cell names `column`: letter case (ASCII) and blanks
// around the cell do not count.
bool NamesColumn(std::string_view cell, std::string_view column);

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_COLUMN_ALIASES_H_
