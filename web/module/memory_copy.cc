// memcpy, memmove and memset on WebAssembly's bulk memory instructions
// (built for this file alone). Emscripten's C library copies word by word
// and hands anything from 512 bytes on to JavaScript: copying the points
// into the overlay's pages spent a fifth of LmkBuild's time there. The
// engines run memory.copy as a call out of the compiled code, which costs
// more than the copy itself for the few dozen bytes of a point, so short
// copies stay loads and stores. Every browser the page runs in has bulk
// memory.
#include <cstddef>
#include <cstdint>

namespace {

inline void CopyEight(unsigned char* to, const unsigned char* from) {
  std::uint64_t word;
  __builtin_memcpy(&word, from, sizeof word);
  __builtin_memcpy(to, &word, sizeof word);
}

}  // namespace

extern "C" {

void* memcpy(void* __restrict to, const void* __restrict from, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
  } else if (n <= 64) {
    // Eight bytes at a time, the last eight overlapping what came before.
    for (std::size_t i = 0; i + 8 < n; i += 8) CopyEight(d + i, s + i);
    CopyEight(d + n - 8, s + n - 8);
  } else {
    __builtin_memcpy(to, from, n);
  }
  return to;
}

void* memmove(void* to, const void* from, std::size_t n) { return __builtin_memmove(to, from, n); }

void* memset(void* to, int byte, std::size_t n) { return __builtin_memset(to, byte, n); }

}  // extern "C"
