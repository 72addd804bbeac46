/*
 * Turns the command line into InfoOptions and a W,S,E,N text into a UnitBox, returning "" for
 * success or the message to show. ParseInfoOptions walks the arguments up to the first that is no
 * option, then takes the file name; the value of --points goes through ParseDegreeBox, which reads
 * its edges with ParseDegreeEdge. The edges are built from the decimal digits in 64-bit integers,
 * so no binary rounding enters.
 */
#include "info/info_options.h"

#include <cstddef>

namespace lmk {

namespace {

// Whole degrees beyond this make no difference: every 32-bit coordinate lies
// within +-21,475 degrees. Capping keeps the arithmetic far from overflow.
constexpr std::int64_t kMaxWholeDegrees = 1000000000;

// One decimal number in degrees -> ceil(value * 1e5), exactly.
bool ParseDegreeEdge(const std::string& text, std::size_t* pos, std::int64_t* units) {
  std::size_t p = *pos;
  bool negative = false;
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
    negative = text[p] == '-';
    ++p;
  }
  std::int64_t whole = 0;
  std::size_t digits = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p, ++digits) {
    // Growth stops once the value reaches the cap, so it never exceeds 9,999,999,999 however long
    // the text is; the later digits are still stepped over and counted.
    if (whole < kMaxWholeDegrees) whole = whole * 10 + (text[p] - '0');
  }
  std::int64_t fraction = 0;  // the first five decimals
  int decimals = 0;
  bool rest = false;  // a non-zero decimal after the fifth
  if (p < text.size() && text[p] == '.') {
    for (++p; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p, ++digits) {
      if (decimals < 5) {
        fraction = fraction * 10 + (text[p] - '0');
        ++decimals;
      } else if (text[p] != '0') {
        rest = true;
      }
    }
  }
  // Pad to five places so that the fraction counts units: ".5" has fraction 5 after one decimal
  // and becomes 50000.
  for (; decimals < 5; ++decimals) fraction *= 10;
  // Digits on either side of the point count, so ".5" and "1." are numbers while "", "-" and "."
  // are not.
  if (digits == 0) return false;
  // With 4.123456 this is 4 * 100000 + 12345 = 412345 and rest is set, giving 412346, or -412345
  // for the negative.
  std::int64_t magnitude = (whole < kMaxWholeDegrees ? whole : kMaxWholeDegrees) * 100000 + fraction;
  // The ceiling rounds towards positive infinity: up for positive values
  // with more decimals, and for negative ones the cut digits only move
  // the value further down, so the truncated magnitude is the ceiling.
  *units = negative ? -magnitude : magnitude + (rest ? 1 : 0);
  *pos = p;
  return true;
}

// Accepts both "--svg=x" and "--svg x". The second form moves *i onto the value, so the caller's
// loop steps past it; the value is taken as it stands, even with a leading '-', which lets
// "--points -1,2,3,4" work.
bool TakeValue(const std::vector<std::string>& args, std::size_t* i, const std::string& name,
               std::string* value, std::string* error) {
  const std::string& arg = args[*i];
  if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
    *value = arg.substr(name.size() + 1);
    return true;
  }
  if (*i + 1 >= args.size()) {
    *error = "option " + name + " needs a value";
    return false;
  }
  *value = args[++*i];
  return true;
}

bool IsOption(const std::string& arg, const std::string& name) {
  return arg == name || (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0);
}

}  // namespace

std::string ParseDegreeBox(const std::string& text, UnitBox* box) {
  std::int64_t edges[4];
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != ',') break;
      ++pos;
    }
    if (!ParseDegreeEdge(text, &pos, &edges[i])) {
      return "bad box \"" + text + "\": give W,S,E,N in decimal degrees, such as 4.5,51.9,5.5,52.5";
    }
    // Only a fourth edge that ends the text succeeds; a missing comma or anything left over falls
    // through to the message below, with *box untouched.
    if (i == 3 && pos == text.size()) {
      if (edges[0] > edges[2]) return "bad box \"" + text + "\": its west edge lies east of its east edge";
      if (edges[1] > edges[3]) return "bad box \"" + text + "\": its south edge lies north of its north edge";
      *box = UnitBox{edges[0], edges[1], edges[2], edges[3]};
      return "";
    }
  }
  return "bad box \"" + text + "\": give W,S,E,N in decimal degrees, such as 4.5,51.9,5.5,52.5";
}

// Resets *options first, then fills it while reading, so after an error it holds what came before
// the fault.
std::string ParseInfoOptions(const std::vector<std::string>& args, InfoOptions* options) {
  *options = InfoOptions();
  bool svg = false;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') break;  // the file ("-" alone is a name too)
    std::string error, value;
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "--check") {
      options->check = true;
    } else if (arg == "--json") {
      options->json = true;
    } else if (IsOption(arg, "--points")) {
      if (options->points) return "option --points given twice";
      if (!TakeValue(args, &i, "--points", &value, &error)) return error;
      error = ParseDegreeBox(value, &options->box);
      if (!error.empty()) return error;
      options->points = true;
    } else if (IsOption(arg, "--svg")) {
      if (svg) return "option --svg given twice";
      if (!TakeValue(args, &i, "--svg", &value, &error)) return error;
      if (value.empty()) return "option --svg needs a file name";
      options->svgPath = value;
      svg = true;
    } else if (IsOption(arg, "--overlay-encoding")) {
      if (!TakeValue(args, &i, "--overlay-encoding", &value, &error)) return error;
      options->overlayEncoding = FindTextEncoding(value);
      if (!options->overlayEncoding) return "unknown encoding " + value;
    } else {
      return "unknown option " + arg;
    }
  }
  // --help and --version answer whatever else the line holds.
  if (options->help || options->version) return "";
  if (i >= args.size()) return "no overlay file given";
  options->file = args[i];
  if (i + 1 < args.size()) {
    // Telling a misplaced option from a second file uses the same test as the loop, so a lone "-"
    // counts as a file.
    const std::string& extra = args[i + 1];
    if (extra.size() >= 2 && extra[0] == '-') return "options come before the file: " + extra;
    return "only one overlay file at a time: " + extra;
  }
  return "";
}

}  // namespace lmk
