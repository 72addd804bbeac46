// The dumper's LMK reader on arbitrary bytes: the text file and the result
// are those the conversion rules give for these bytes, byte for byte.
#include <cstdint>
#include <string>

#include "dumper/convert_overlay.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lmk::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lmk::fuzz;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  ScratchDir dir;
  std::string input = dir / "in.lmk";
  WriteFile(input, bytes);
  int result = lmk::ConvertOverlay(input, dir / "out.asc");
  int expectedResult = 0;
  std::string expected = ExpectedDump(input, bytes, false, &expectedResult);
  FUZZ_CHECK(result == expectedResult, std::to_string(result) + " expected " + std::to_string(expectedResult));
  std::string text = ReadFile(dir / "out.asc");
  std::size_t same = 0;
  while (same < text.size() && same < expected.size() && text[same] == expected[same]) ++same;
  FUZZ_CHECK(text == expected, "text differs from byte " + std::to_string(same) + ": \"" +
                                   text.substr(same, 80) + "\" expected \"" + expected.substr(same, 80) + "\"");
  FUZZ_CHECK(ReadFile(input) == bytes, "input changed");
  return 0;
}
