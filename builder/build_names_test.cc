/*
 * Checks OutputBaseName against a table of output and input names, with the platform's own
 * separator in the paths.
 */
#include "builder/build_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/platform/platform.h"

namespace lmk {
namespace {

TEST(OutputBaseName, FromTheOutputTheInputOrBothForADirectory) {
  const std::string s(1, PathSeparator());
  // An absent output falls back to the input, while an empty one counts as a name and gives an
  // empty base. Only an output that ends in a separator takes the input's last component, and dots
  // in its directories stay.
  struct Case {
    std::optional<std::string> output;
    std::string input;
    std::string base;
  } cases[] = {
      {std::nullopt, "data" + s + "p.old.asc", "data" + s + "p.old"},
      {std::nullopt, ".asc", ".asc"},
      {"new.lmk", "data" + s + "p.asc", "new"},
      {"out", "data" + s + "p.asc", "out"},
      {"", "p.asc", ""},
      {"out" + s, "data" + s + "p.old.asc", "out" + s + "p.old"},
      {"out" + s, "data" + s + ".asc", "out" + s + ".asc"},
      {"out" + s, "p", "out" + s + "p"},
      {"a.b" + s + "c" + s, "x.y" + s + "q.lmq", "a.b" + s + "c" + s + "q"},
      {s, "p.asc", s + "p"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.base, OutputBaseName(c.output, c.input)) << c.output.value_or("(none)") << " " << c.input;
  }
#if defined(_WIN32)
  // Either separator ends a directory name there.
  EXPECT_EQ("out/p", OutputBaseName("out/", "data\\p.asc"));
  // The output's separator is kept as given, whichever kind the input uses.
  EXPECT_EQ("out\\p", OutputBaseName("out\\", "data/p.asc"));
#endif
}

}  // namespace
}  // namespace lmk
