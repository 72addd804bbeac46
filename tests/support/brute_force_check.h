// A plain reference for the library's structure check at the shape level:
// the whole file is read into a tree first, and every rule is then tested
// by a walk down that tree, a point against each box above it in turn. It
// gives the same faults in the same order, and stops where the check stops,
// but costs the depth of the tree for every point: for small files only.
//
// The records and the format faults are the library reader's; the shape
// rules are worked out here on their own.
#ifndef LMK_TESTS_BRUTE_FORCE_CHECK_H_
#define LMK_TESTS_BRUTE_FORCE_CHECK_H_

#include <cstddef>
#include <string>

#include "lmk/structure_check.h"

namespace lmk::test {

CheckReport BruteForceCheck(const std::string& file, std::size_t maxFaults = 100);

// One line per fault ("rule R at O: text") and the error, for comparing
// reports in test output.
std::string ReportText(const CheckReport& report);

}  // namespace lmk::test

#endif  // LMK_TESTS_BRUTE_FORCE_CHECK_H_
