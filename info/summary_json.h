// The summary, the check and the points of a box as members of one JSON
// object; docs/lmkinfo.md lists the keys.
#ifndef LMK_INFO_SUMMARY_JSON_H_
#define LMK_INFO_SUMMARY_JSON_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "info/check_result.h"
#include "info/json_writer.h"
#include "info/overlay_summary.h"
#include "lib/import/import_options.h"

namespace lmk {

// Writes the summary's members into the open object.
void WriteSummaryJson(const std::string& file, const OverlaySummary& summary, JsonWriter* json);

// Writes the member "check" into the open object.
void WriteCheckJson(const CheckResult& check, bool lmq, JsonWriter* json);

// Writes a box (in 1e-5 degree) as an object of its four edges in degrees.
void WriteBoxJson(std::int64_t west, std::int64_t south, std::int64_t east, std::int64_t north, JsonWriter* json);

// One point of --points as an object: longitude and latitude in degrees
// (units of 1e-5 degree), its strings.
// `encoding` tells how the strings are read: none by the readers' rule.
void WritePointJson(std::int64_t x, std::int64_t y, std::string_view name, std::string_view second,
                    std::string_view third, JsonWriter* json,
                    const std::optional<TextEncoding>& encoding = std::nullopt);

}  // namespace lmk

#endif  // LMK_INFO_SUMMARY_JSON_H_
