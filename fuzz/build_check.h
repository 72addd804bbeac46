// The whole builder on one input, as a user runs it, with every overlay it
// writes checked against the points its input holds.
#ifndef LMK_FUZZ_BUILD_CHECK_H_
#define LMK_FUZZ_BUILD_CHECK_H_

#include <string>

namespace lmk::fuzz {

// Runs LmkBuild on `bytes` as POI text or as LMQ in a scratch directory and
// fails unless: the status is 0 exactly when an overlay can be made (some
// point, none too large for the work file's loader), the overlay passes the
// structural check with every imported point, LmkText reads every one of them
// back, the icon is whole, and nothing else is left in the directory.
void CheckBuild(const std::string& bytes, bool lmq);

}  // namespace lmk::fuzz

#endif  // LMK_FUZZ_BUILD_CHECK_H_
