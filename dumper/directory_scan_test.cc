/*
 * Checks MatchesPattern against a table of patterns, names and expected results; a new case is one
 * more row.
 */
#include "dumper/directory_scan.h"

#include "gtest/gtest.h"

namespace lmk {
namespace {

// "*.lmk" on "a.lmk.lmk" makes the matcher back up: the pattern is used up at the first ".lmk"
// with name left, so the star must take more.
TEST(MatchesPattern, WildcardsAndLetterCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.lmk", "a.lmk", true},        {"*.lmk", "POI.LMK", true},      {"*.lmk", "x.Lmk", true},
      {"*.lmk", ".lmk", true},         {"*.lmk", "my.poi.lmk", true},   {"*.lmk", "a.lmk.lmk", true},
      {"*.lmk", "a.lmkx", false},      {"*.lmk", "a.lmq", false},       {"*.lmk", "lmk", false},
      {"*.lmk", "a.lm", false},        {"*.lmq", "b.LMQ", true},        {"?.lmk", "ab.lmk", false},
      {"?.lmk", "a.lmk", true},        {"*", "", true},                 {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYc", true},        {"a*b*c", "aXcYb", false},       {"*.lmk", "\xC4.LMK", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace lmk
