// The LmkText program: one named overlay, one overlay to a named output, or
// every overlay file of the current directory.
#ifndef LMK_DUMPER_DUMPER_DRIVER_H_
#define LMK_DUMPER_DUMPER_DRIVER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dumper/text_recoding.h"
#include "lib/parallel/worker_pool.h"
#include "lib/platform/platform.h"

namespace lmk {

// The state of one run.
struct DumperRun {
  std::int32_t filesConverted = 0;
  std::int32_t filesFailed = 0;  // outputs that already existed
  // Set when a conversion ended the program; `endStatus` is then its status.
  bool ended = false;
  int endStatus = 0;
  // How every file of the run writes its strings.
  TextRecoding recoding;
};

// The visit of the batch mode for one listed entry. Overlay files (extension
// ".lmk" or ".lmq" in any case; the extension is shown lowered) are converted
// and counted; everything else is passed over. Returns 0 to go on, -1 when no
// output name could be made, or the status of a conversion that ended the
// program (then `run->ended` is set). Dumps run on the threads of `pool`.
int ConvertIfOverlay(const DirectoryEntry& entry, const std::string& fullPath, DumperRun* run,
                     WorkerPool& pool);

// The whole program for the arguments after the program's name. Returns the
// exit status: 1 when the closing note reports failed files. Reads one
// character from standard input when it ends with the note and standard
// input is a terminal.
int RunLmkText(const std::vector<std::string>& args);

}  // namespace lmk

#endif  // LMK_DUMPER_DUMPER_DRIVER_H_
