#include "lib/platform/memory_hints.h"

#include <cstdint>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <cstdlib>
#else
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lmk {

void AdviseLargeBuffer(void* p, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kPage = 4096;
  std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
  std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + size) & ~(kPage - 1);
  if (size >= (std::size_t{4} << 20) && end > start) {
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
#else
  (void)p;
  (void)size;
#endif
}

void* AllocateLargePageBlock(std::size_t size) {
#if defined(_WIN32)
  // Large pages there need a privilege that ordinary accounts lack.
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#elif defined(__EMSCRIPTEN__)
  // WebAssembly has one flat memory without pages to map: its mmap takes a
  // block from the allocator and clears it, and cannot give back the parts
  // cut off for alignment, so the block would never be freed.
  return std::malloc(size);
#else
  // Enough to cut an aligned block out of, then the rest goes back.
  std::size_t mapped = size + kLargePageSize;
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p);
  std::uintptr_t aligned = (start + kLargePageSize - 1) & ~std::uintptr_t{kLargePageSize - 1};
  if (aligned > start) munmap(p, aligned - start);
  std::uintptr_t tail = aligned + size;
  std::uintptr_t end = start + mapped;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
#if defined(MADV_HUGEPAGE)
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
#endif
}

void FreeLargePageBlock(void* p, std::size_t size) {
  if (!p) return;
#if defined(_WIN32)
  (void)size;
  VirtualFree(p, 0, MEM_RELEASE);
#elif defined(__EMSCRIPTEN__)
  (void)size;
  std::free(p);
#else
  munmap(p, size);
#endif
}

void KeepFreedMemory() {
#if defined(__GLIBC__)
  // Blocks up to the largest threshold the allocator accepts come from its
  // heap, which is neither trimmed nor grown in small steps.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
#endif
}

}  // namespace lmk
