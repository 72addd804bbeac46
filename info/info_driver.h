// LmkInfo: checks, describes and draws one LMK or LMQ overlay file.
#ifndef LMK_INFO_INFO_DRIVER_H_
#define LMK_INFO_INFO_DRIVER_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "info/info_options.h"
#include "lmk/byte_source.h"

namespace lmk {

// Where results and error lines go.
using Emit = std::function<void(std::string_view)>;

// Everything LmkInfo does with the overlay in `source` (named options.file)
// but the picture's file: results to `out`, error lines to `err`; with
// options.svgPath, the SVG document into `svg` (left empty when the file
// failed while it was drawn). Returns the exit status.
int InspectOverlay(ByteSource* source, const InfoOptions& options, const Emit& out, const Emit& err,
                   std::string* svg);

// The whole program: the command line, the file, standard output and error.
int RunLmkInfo(const std::vector<std::string>& args);

}  // namespace lmk

#endif  // LMK_INFO_INFO_DRIVER_H_
