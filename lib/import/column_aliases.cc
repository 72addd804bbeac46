/*
 * Decides which header cell stands for which field of a point. ColumnsToTry yields the names for a
 * field in order of preference, and NamesColumn compares one of them with a cell. A list given by
 * the user replaces the built-in aliases rather than adding to them.
 */
#include "lib/import/column_aliases.h"

#include <array>

LMK_BEGIN_NAMESPACE

namespace {

// Names are compared whole, so "x" matches a cell "X" but not "max".
constexpr std::array<std::string_view, 5> kLongitude = {"lon", "lng", "long", "longitude", "x"};
constexpr std::array<std::string_view, 3> kLatitude = {"lat", "latitude", "y"};
constexpr std::array<std::string_view, 3> kName = {"name", "title", "label"};
constexpr std::array<std::string_view, 6> kSecond = {"second", "description", "desc", "comment", "address", "note"};
constexpr std::array<std::string_view, 6> kThird = {"third", "phone", "tel", "telephone", "url", "website"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Changes A to Z only, whatever the locale, so the bytes of other letters must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// The spans point into the constant arrays above and so stay valid for the whole run.
std::span<const std::string_view> ColumnAliases(PointField field) {
  switch (field) {
    case PointField::kLongitude: return kLongitude;
    case PointField::kLatitude: return kLatitude;
    case PointField::kName: return kName;
    case PointField::kSecond: return kSecond;
    case PointField::kThird: return kThird;
  }
  return {};
}

// The result is never empty for the five fields, as each has aliases to fall back on; ImportCsv
// relies on this when it puts names.front() into its error message.
std::vector<std::string> ColumnsToTry(const FieldColumns& columns, PointField field) {
  const std::vector<std::string>* given = nullptr;
  switch (field) {
    case PointField::kLongitude: given = &columns.longitude; break;
    case PointField::kLatitude: given = &columns.latitude; break;
    case PointField::kName: given = &columns.name; break;
    case PointField::kSecond: given = &columns.second; break;
    case PointField::kThird: given = &columns.third; break;
  }
  if (given && !given->empty()) return *given;
  std::vector<std::string> names;
  for (std::string_view alias : ColumnAliases(field)) names.emplace_back(alias);
  return names;
}

bool NamesColumn(std::string_view cell, std::string_view column) {
  while (!cell.empty() && IsBlank(cell.front())) cell.remove_prefix(1);
  while (!cell.empty() && IsBlank(cell.back())) cell.remove_suffix(1);
  while (!column.empty() && IsBlank(column.front())) column.remove_prefix(1);
  while (!column.empty() && IsBlank(column.back())) column.remove_suffix(1);
  if (cell.size() != column.size()) return false;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (Lower(cell[i]) != Lower(column[i])) return false;
  }
  return true;
}

LMK_END_NAMESPACE
