/*
 * Checks the option parser against a small table of made-up options, without running a program.
 * Parse turns strings into the argument array, and Show flattens a result into one line for
 * comparison. One test covers command lines that parse, the other those that stop with an error
 * and a culprit.
 */
#include "runtime/option_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lmk {
namespace {

// The entries cover a long and a short option with a value, a plain flag, and an option that ends
// the command line.
constexpr OptionEntry kTable[] = {
    {"--name", 1, true, false},
    {"-o", 2, true, false},
    {"--flag", 3, false, false},
    {"--stop", 4, false, true},
};

// `args` is taken by value to get writable strings for the char* array. They live until the call
// returns, which is enough because the result holds its own copies.
ParsedCommandLine Parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return ParseCommandLine(argv, kTable);
}

// "id=value" for each option, then "|" and the file names.
std::string Show(const ParsedCommandLine& p) {
  // An option without a value and one with an empty value look alike here: "--flag" gives "3= "
  // and "--name=" gives "1= ".
  std::string s;
  for (const ParsedOption& o : p.options) s += std::to_string(o.id) + "=" + o.value + " ";
  s += "|";
  for (const std::string& f : p.files) s += " " + f;
  return s;
}

TEST(OptionParser, ReadsOptionsUpToTheFirstFileName) {
  struct Case {
    std::vector<std::string> args;
    std::string parsed;
  } cases[] = {
      {{}, "|"},
      {{"a", "b", "c"}, "| a b c"},
      {{"--name=x", "a"}, "1=x | a"},
      {{"--name", "x", "a"}, "1=x | a"},
      {{"--name=", "a"}, "1= | a"},
      {{"--name=a=b", "a"}, "1=a=b | a"},
      {{"-o", "x", "a"}, "2=x | a"},
      {{"-ox.lmk", "a"}, "2=x.lmk | a"},
      // The value is the next argument whatever it looks like.
      {{"-o", "--flag", "a"}, "2=--flag | a"},
      {{"--name", "--", "a"}, "1=-- | a"},
      {{"--flag", "-o", "x", "--flag"}, "3= 2=x 3= |"},
      // After the first file name, nothing is an option.
      {{"a", "--flag", "--bogus"}, "| a --flag --bogus"},
      {{"--", "--flag", "a"}, "| --flag a"},
      {{"--flag", "--", "--", "a"}, "3= | -- a"},
      {{"-", "--flag"}, "| - --flag"},
      {{"", "--flag"}, "|  --flag"},
      // Nothing after a stopping option is looked at.
      {{"--stop", "--bogus", "-o"}, "4= |"},
  };
  for (const Case& c : cases) {
    ParsedCommandLine p = Parse(c.args);
    // Checked separately, since Show leaves the error out.
    EXPECT_EQ(ParsedCommandLine::Error::kNone, p.error) << c.parsed;
    EXPECT_EQ(c.parsed, Show(p));
  }
}

TEST(OptionParser, ReportsTheArgumentAtFault) {
  // "--flag=1" is unknown because an option without a value matches only its exact name. A missing
  // value is blamed on the option's table name, an unknown option on the whole argument.
  struct Case {
    std::vector<std::string> args;
    ParsedCommandLine::Error error;
    std::string culprit;
  } cases[] = {
      {{"--bogus", "a"}, ParsedCommandLine::Error::kUnknownOption, "--bogus"},
      {{"-x.asc"}, ParsedCommandLine::Error::kUnknownOption, "-x.asc"},
      {{"--flag=1", "a"}, ParsedCommandLine::Error::kUnknownOption, "--flag=1"},
      {{"--names=x", "a"}, ParsedCommandLine::Error::kUnknownOption, "--names=x"},
      {{"--nam=x", "a"}, ParsedCommandLine::Error::kUnknownOption, "--nam=x"},
      {{"---name=x"}, ParsedCommandLine::Error::kUnknownOption, "---name=x"},
      {{"-o"}, ParsedCommandLine::Error::kMissingValue, "-o"},
      {{"--flag", "--name"}, ParsedCommandLine::Error::kMissingValue, "--name"},
      {{"--bogus", "--stop"}, ParsedCommandLine::Error::kUnknownOption, "--bogus"},
  };
  for (const Case& c : cases) {
    ParsedCommandLine p = Parse(c.args);
    EXPECT_EQ(c.error, p.error) << c.culprit;
    EXPECT_EQ(c.culprit, p.culprit);
    // Parsing returns at the error, before file names are gathered, so the "a" after "--bogus" is
    // not listed.
    EXPECT_TRUE(p.files.empty());
  }
}

}  // namespace
}  // namespace lmk
