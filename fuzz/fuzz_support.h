// What the fuzz targets share: a failure that libFuzzer records, scratch
// directories, and the expected results of the importers and of the dumper,
// worked out here from the file formats alone so that a fault in the code
// under test cannot hide behind the same fault in its check.
#ifndef LMK_FUZZ_FUZZ_SUPPORT_H_
#define LMK_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/import/imported_points.h"
#include "tests/support/lmk_checker.h"
#include "tests/support/point_generators.h"

namespace lmk::fuzz {

// Prints `what` to standard error and aborts: libFuzzer saves the input.
[[noreturn]] void Fail(const std::string& what);

#define FUZZ_CHECK(condition, what)                                           \
  do {                                                                        \
    if (!(condition)) ::lmk::fuzz::Fail(std::string(#condition) + ": " + (what)); \
  } while (0)

// Sends standard output to /dev/null: the code under test reports there.
void SilenceStdout();

// A new empty directory, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Names inside, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// The points a text import of `bytes` gives, in order: every line (through
// its line feed, of any length) that parses as a point whose entry fits the
// record table gives one.
std::vector<test::TestPoint> ExpectedTextPoints(const std::string& bytes);

// The points an LMQ import of `bytes` gives, in order, read here by the
// rules of the format: types 1 and 11 with a body of 8 bytes or more, type 1
// scaled by ten, coordinates within 3 units of the 32-bit limits left out,
// names of more than 1,013 bytes left out, names cased. `skipped` gets the
// number left out for their coordinates.
std::vector<test::TestPoint> ExpectedLmqPoints(const std::string& bytes, int* skipped = nullptr);

// The size field the builder's work file gives a point's entry; the builder
// cannot load an entry above 1,024.
std::int64_t EntrySize(const test::TestPoint& point);

struct CategoryFile {
  std::vector<test::TestPoint> points;
  std::int32_t count = 0;
  test::LmkBox box;
};

// The imported points as the importers leave them: every point with its
// three strings, in input order, the count and the box.
CategoryFile ImportedCategory(const ImportedPoints& imported);

// The trailer box the importers keep: the first point with a margin of one
// unit, then stretched to every further point.
test::LmkBox ImportBox(const std::vector<test::TestPoint>& points);

// The text file LmkText writes for the overlay `bytes` named `inputName`, and
// in `status` the result ConvertOverlay gives (0, or a fatal status), by the
// rules of the conversion.
std::string ExpectedDump(const std::string& inputName, const std::string& bytes, bool lmq,
                         int* status);

// The text LmkText writes for an LMK file of these points in this order,
// with `areas` area records and point records of `pointType`.
std::string ExpectedDumpOfPoints(const std::string& inputName,
                                 const std::vector<test::CheckedPoint>& points, int pointType,
                                 std::int64_t areas);

// Converts `bytes` as an LMK (or, with `lmq`, an LMQ) overlay and checks the
// result and the text against ExpectedDump, and that the input is unchanged.
void CheckDumpOf(const std::uint8_t* data, std::size_t size, bool lmq);

}  // namespace lmk::fuzz

#endif  // LMK_FUZZ_FUZZ_SUPPORT_H_
