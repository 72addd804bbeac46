// Hints about memory use, for work on arrays of millions of points.
#ifndef LMK_LIB_PLATFORM_MEMORY_HINTS_H_
#define LMK_LIB_PLATFORM_MEMORY_HINTS_H_

#if defined(_MSC_VER) && !defined(__clang__)
#include <xmmintrin.h>
#endif

#include <cstddef>

namespace lmk {

// Starts loading memory that will be read soon: work that walks a large
// array in an order of its own hides its cache misses this way.
inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#elif defined(_MSC_VER)
  _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
#else
  (void)p;
#endif
}

// A hint that `size` bytes at `p`, not yet touched, will be filled soon:
// where the system offers large pages for such memory, it uses them, which
// saves most of the cost of first touching hundreds of megabytes.
void AdviseLargeBuffer(void* p, std::size_t size);

// Blocks of whole large pages (2 MiB), straight from the system and aligned
// to a large page, on such pages where the system gives them: arrays read in
// an order of their own then miss the address cache (the TLB) far less.
// Allocate returns nullptr without memory; Free takes the block and the
// size it was made with.
constexpr std::size_t kLargePageSize = std::size_t{2} << 20;
void* AllocateLargePageBlock(std::size_t size);
void FreeLargePageBlock(void* p, std::size_t size);

// Asks the allocator to keep freed memory for reuse instead of handing it
// back: a build frees and makes arrays of tens of megabytes one after the
// other, and fresh memory costs a page fault per page.
void KeepFreedMemory();

}  // namespace lmk

#endif  // LMK_LIB_PLATFORM_MEMORY_HINTS_H_
