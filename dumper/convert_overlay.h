// Turns one LMK or LMQ overlay file into one POI text file.
#ifndef LMK_DUMPER_CONVERT_OVERLAY_H_
#define LMK_DUMPER_CONVERT_OVERLAY_H_

#include <string>

#include "dumper/text_recoding.h"
#include "lib/parallel/worker_pool.h"

namespace lmk {

// Results of ConvertOverlay besides the fatal statuses below.
constexpr int kConverted = 0;      // converted, also when a truncated record ended the reading
constexpr int kOutputExists = 1;   // the output exists; nothing was opened or written

// Fatal statuses: the program ends with them. After a record fault the header
// and the lines written so far are the output; after a file error no text is
// left.
constexpr int kStatusFileError = -1;        // input not opened or not read, output not created or written
constexpr int kStatusRecordTooLarge = -5;   // LMK body above 4096 bytes
constexpr int kStatusUnknownType = -6;      // LMK record type above 3
constexpr int kStatusEndInSize = -11;       // LMK file ends inside a size field
constexpr int kStatusShortPoint = -12;      // LMK type 2 record below 14 bytes
constexpr int kStatusShortExtended = -13;   // LMK type 3 record below 16 bytes

// True for the results that end the program.
inline bool IsFatalStatus(int result) { return result != kConverted && result != kOutputExists; }

// Converts the overlay `input` into the text file `output`, printing its
// progress and faults on standard output, the lines of an LMK overlay formed
// on the threads of `pool`. An input whose name holds ".lmq" in any letter
// case is read as LMQ, every other as LMK.
int ConvertOverlay(const std::string& input, const std::string& output, WorkerPool& pool);

// As above, but reads the file at `openPath`; `input` is still the name shown
// in the messages and the header and the one that chooses the reader. This
// serves a listing whose names were changed for display only.
int ConvertOverlay(const std::string& input, const std::string& output, const std::string& openPath,
                   WorkerPool& pool);

// As above, the points' strings written as `recoding` has them.
int ConvertOverlay(const std::string& input, const std::string& output, const std::string& openPath,
                   WorkerPool& pool, const TextRecoding& recoding);

}  // namespace lmk

#endif  // LMK_DUMPER_CONVERT_OVERLAY_H_
