// Visiting the files of the current directory that match a wildcard pattern.
#ifndef LMK_DUMPER_DIRECTORY_SCAN_H_
#define LMK_DUMPER_DIRECTORY_SCAN_H_

#include <functional>
#include <string>
#include <string_view>

#include "lib/platform/platform.h"

namespace lmk {

// Matches `name` against `pattern`, where '*' stands for any run of bytes and
// '?' for one byte. Letters A to Z match regardless of case, so a listing
// finds POI.LMK for "*.lmk" on every file system.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Gets an entry and its full path; a non-zero result ends the scan.
using ScanVisit = std::function<int(const DirectoryEntry& entry, const std::string& fullPath)>;

// Calls `visit` for every entry of the current directory that matches
// `pattern` and is not a directory, in byte order of the names. Returns 0 when
// the listing is exhausted, else the first non-zero result of a visit; -1,
// with "Can't read %s\n" naming the directory, when it cannot be listed.
// Subdirectories are not entered.
int ScanCurrentDirectory(const std::string& pattern, const ScanVisit& visit);

}  // namespace lmk

#endif  // LMK_DUMPER_DIRECTORY_SCAN_H_
