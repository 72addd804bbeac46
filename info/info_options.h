// The command line of LmkInfo: options first, then the one overlay file.
#ifndef LMK_INFO_INFO_OPTIONS_H_
#define LMK_INFO_INFO_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "info/unit_box.h"
#include "lib/import/import_options.h"

namespace lmk {

struct InfoOptions {
  bool help = false;
  bool version = false;
  bool check = false;
  bool json = false;
  bool points = false;
  UnitBox box;          // with `points`
  std::string svgPath;  // empty: no picture
  // How the overlay's strings are read; none: each by the readers' rule.
  std::optional<TextEncoding> overlayEncoding;
  std::string file;
};

// Reads `args` (without the program name). Returns "" and fills `options`,
// or the text of the usage error.
std::string ParseInfoOptions(const std::vector<std::string>& args, InfoOptions* options);

// Reads "W,S,E,N" in degrees into the box of the points with
// W <= longitude < E and S <= latitude < N: in units, ceil(W * 1e5) <= x <
// ceil(E * 1e5), likewise for y, computed exactly on the decimal text.
// Returns "" or what is wrong with the text.
std::string ParseDegreeBox(const std::string& text, UnitBox* box);

}  // namespace lmk

#endif  // LMK_INFO_INFO_OPTIONS_H_
