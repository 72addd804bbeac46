// The icon made from a user's BMP file, on arbitrary bytes. Beyond never
// failing: an accepted file gives 382 bytes in the icon's form, which give
// themselves again, with a colour count that matches the palette; a refusal
// gives one line of reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "lmk/icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bmp(reinterpret_cast<const char*>(data), size);
  lmk::Result<lmk::BmpIcon> icon = lmk::IconFromBmp(bmp);
  if (!icon.ok()) {
    const std::string& reason = icon.error().reason;
    FUZZ_CHECK(!reason.empty() && reason.find('\n') == std::string::npos && reason.size() < 120, reason);
    return 0;
  }
  const std::string bytes(icon->bytes.begin(), icon->bytes.end());
  const std::string fixed(reinterpret_cast<const char*>(lmk::kIconBytes), lmk::kIconSize);
  FUZZ_CHECK(bytes.size() == lmk::kIconSize && bytes.compare(0, 54, fixed, 0, 54) == 0, "the icon's headers");
  FUZZ_CHECK(icon->colours >= 1 && icon->colours <= 22 * 22, std::to_string(icon->colours) + " colours");
  lmk::Result<lmk::BmpIcon> again = lmk::IconFromBmp(bytes);
  FUZZ_CHECK(again.ok(), again.error().reason);
  FUZZ_CHECK(std::string(again->bytes.begin(), again->bytes.end()) == bytes, "a second conversion changed the icon");
  // The icon holds at most 16 colours, all of them its own.
  FUZZ_CHECK(again->colours <= 16 && again->colours <= icon->colours,
             std::to_string(again->colours) + " colours after");
  return 0;
}
