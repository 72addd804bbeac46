/*
 * Runs LmkBuild's entry point in this process on a scratch file and judges the result against the
 * points worked out from the same bytes beforehand. Those points decide the course: with no
 * overlay to make, the check ends at the status and the absent file. Otherwise the overlay is
 * verified, then dumped to text and compared with the text expected of it.
 */
#include "fuzz/build_check.h"

#include <algorithm>
#include <vector>

#include "builder/build_driver.h"
#include "dumper/convert_overlay.h"
#include "fuzz/fuzz_support.h"

namespace lmk::fuzz {

void CheckBuild(const std::string& bytes, bool lmq) {
  ScratchDir dir;
  std::string input = dir / (lmq ? "in.lmq" : "in.asc");
  WriteFile(input, bytes);
  std::vector<test::TestPoint> expected = lmq ? ExpectedLmqPoints(bytes) : ExpectedTextPoints(bytes);
  // True for an empty list too, so emptiness is tested apart below. One entry of 1025 bytes is
  // enough to rule out the whole overlay.
  bool loadable = std::all_of(expected.begin(), expected.end(),
                              [](const test::TestPoint& p) { return EntrySize(p) <= 1024; });
  bool makesOverlay = !expected.empty() && loadable;

  std::string program = "LmkBuild";
  std::vector<char*> argv{program.data(), input.data()};
  int status = RunLmkBuild(static_cast<int>(argv.size()), argv.data());

  std::string overlay = dir / "in.lmk";
  // Listed before the dump below writes dump.asc, a name the allowed list does not hold.
  std::vector<std::string> names = dir.Names();
  std::vector<std::string> allowed{"in.bmp", makesOverlay ? "in.lmk" : "", lmq ? "in.lmq" : "in.asc"};
  for (const std::string& name : names) {
    FUZZ_CHECK(std::find(allowed.begin(), allowed.end(), name) != allowed.end(), "left behind: " + name);
  }
  FUZZ_CHECK(ReadFile(dir / "in.bmp").size() == 382, "icon not whole");
  if (!makesOverlay) {
    FUZZ_CHECK(status == 1, "status " + std::to_string(status) + " without an overlay to make");
    FUZZ_CHECK(!Exists(overlay), "an overlay from an input that cannot make one");
    return;
  }
  FUZZ_CHECK(status == 0, "status " + std::to_string(status) + " for " +
                              std::to_string(expected.size()) + " points");
  std::string lmk = ReadFile(overlay);
  std::string complaint = test::VerifyOverlay(lmk, expected);
  FUZZ_CHECK(complaint.empty(), complaint);
  int pointType = test::NeedsExtendedRecords(expected) ? 3 : 2;
  test::LmkCheckResult shape = test::CheckLmkFile(lmk, pointType);

  std::string text = dir / "dump.asc";
  WorkerPool pool(0);
  FUZZ_CHECK(ConvertOverlay(overlay, text, pool) == kConverted, "dump failed");
  std::string dump = ReadFile(text);
  std::string want = ExpectedDumpOfPoints(overlay, shape.points, pointType, shape.areaCount);
  // Ends no later than the shorter text, so both substr calls stay in range when one text is a
  // prefix of the other.
  std::size_t same = 0;
  while (same < dump.size() && same < want.size() && dump[same] == want[same]) ++same;
  FUZZ_CHECK(dump == want, "dump differs from byte " + std::to_string(same) + ": \"" +
                               dump.substr(same, 80) + "\" expected \"" + want.substr(same, 80) + "\"");
}

}  // namespace lmk::fuzz
