// memchr, strlen, strchrnul and strchr eight bytes at a time. Emscripten's C
// library looks at one byte, or four, a step: finding the ends of lines and
// fields of a POI text took a seventh of LmkBuild's time there. Reads stay
// inside aligned words, which WebAssembly's flat memory always holds whole,
// so a word that holds the end may reach past the string.
#include <cstddef>
#include <cstdint>

namespace {

typedef std::uint64_t __attribute__((__may_alias__)) Word;

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Nonzero when a byte of w is zero; the lowest marked byte is the first.
inline std::uint64_t ZeroBytes(std::uint64_t w) { return (w - kOnes) & ~w & kHighs; }

// The position in w of the byte marked first (little-endian).
inline std::size_t FirstMarked(std::uint64_t marks) { return static_cast<std::size_t>(__builtin_ctzll(marks)) / 8; }

inline bool Aligned(const unsigned char* p) { return (reinterpret_cast<std::uintptr_t>(p) & 7) == 0; }

}  // namespace

extern "C" {

void* memchr(const void* from, int c, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(from);
  const auto byte = static_cast<unsigned char>(c);
  for (; n > 0 && !Aligned(p); --n, ++p) {
    if (*p == byte) return const_cast<unsigned char*>(p);
  }
  const std::uint64_t pattern = kOnes * byte;
  for (; n >= 8; n -= 8, p += 8) {
    std::uint64_t marks = ZeroBytes(*reinterpret_cast<const Word*>(p) ^ pattern);
    if (marks) return const_cast<unsigned char*>(p + FirstMarked(marks));
  }
  for (; n > 0; --n, ++p) {
    if (*p == byte) return const_cast<unsigned char*>(p);
  }
  return nullptr;
}

std::size_t strlen(const char* s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  for (; !Aligned(p); ++p) {
    if (*p == 0) return static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(s));
  }
  for (;; p += 8) {
    std::uint64_t marks = ZeroBytes(*reinterpret_cast<const Word*>(p));
    if (marks) return static_cast<std::size_t>(p + FirstMarked(marks) - reinterpret_cast<const unsigned char*>(s));
  }
}

char* strchrnul(const char* s, int c) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  const auto byte = static_cast<unsigned char>(c);
  for (; !Aligned(p); ++p) {
    if (*p == byte || *p == 0) return const_cast<char*>(reinterpret_cast<const char*>(p));
  }
  const std::uint64_t pattern = kOnes * byte;
  for (;; p += 8) {
    std::uint64_t w = *reinterpret_cast<const Word*>(p);
    std::uint64_t marks = ZeroBytes(w) | ZeroBytes(w ^ pattern);
    if (marks) return const_cast<char*>(reinterpret_cast<const char*>(p + FirstMarked(marks)));
  }
}

// The library's strchr goes through an inner name of its own, not strchrnul.
char* strchr(const char* s, int c) {
  char* at = strchrnul(s, c);
  return *at == static_cast<char>(c) ? at : nullptr;
}

}  // extern "C"
