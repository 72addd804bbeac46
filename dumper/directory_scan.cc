#include "dumper/directory_scan.h"

#include <cstdio>
#include <vector>

namespace lmk {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // Greedy matching that backs up to the last '*': linear for the patterns used here.
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

int ScanCurrentDirectory(const std::string& pattern, const ScanVisit& visit) {
  std::string directory = CurrentDirectory();
  std::vector<DirectoryEntry> entries;
  std::string listed = directory.empty() ? std::string(".") : directory;
  if (!ListDirectory(listed, &entries)) {
    // Taken for an empty directory, a listing that failed would pass for
    // a batch with nothing to convert.
    std::printf("Can't read %s\n", listed.c_str());
    return -1;
  }
  // A root directory already ends in the separator.
  std::string prefix = directory;
  if (!prefix.empty() && !IsPathSeparator(prefix.back())) prefix += PathSeparator();
  for (const DirectoryEntry& entry : entries) {
    if (entry.isDirectory || !MatchesPattern(pattern, entry.name)) continue;
    if (int result = visit(entry, prefix + entry.name)) return result;
  }
  return 0;
}

}  // namespace lmk
