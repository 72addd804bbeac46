/*
 * Finds ".lmq" in either letter case anywhere in a name, not just at its end, so "A.LMQ.bak"
 * matches as well.
 */
#include "lmk/overlay_kind.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

bool NamesLmqOverlay(std::string_view name) {
  static const char kLmq[] = ".lmq";
  for (std::size_t i = 0; i + 4 <= name.size(); ++i) {
    std::size_t k = 0;
    while (k < 4) {
      char c = name[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != kLmq[k]) break;
      ++k;
    }
    if (k == 4) return true;
  }
  return false;
}

LMK_END_NAMESPACE
