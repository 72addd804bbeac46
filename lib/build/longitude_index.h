// The order in which points stand in the longitude index.
//
// The index is defined by insertion: entries are taken in file order, each
// goes to the position that a three-way bisection over the entries before it
// returns, and the tail moves up. Equal keys therefore land wherever the
// bisection first meets one of them, and no general sort reproduces that
// order. The bisection's path depends only on how many earlier entries have
// a smaller key (s), how many have an equal key (j) and on the number of
// earlier entries (t); this computes the same order from those three numbers
// in a few passes over the entries, each split among the worker threads.
#ifndef LMK_LIB_LONGITUDE_INDEX_H_
#define LMK_LIB_LONGITUDE_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/parallel/worker_pool.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// The keys of `count` entries, read where they lie: in segments of
// 2^segmentBits entries of `stride` bytes, the key `offset` bytes into each.
struct KeyColumn {
  const unsigned char* const* segments;
  int segmentBits;
  std::size_t stride;
  std::size_t offset;
  std::size_t count;

  std::int32_t operator[](std::size_t i) const {
    const unsigned char* entry =
        segments[i >> segmentBits] + (i & ((std::size_t{1} << segmentBits) - 1)) * stride + offset;
    std::int32_t v;
    std::memcpy(&v, entry, sizeof(v));
    return v;
  }
};

// Where the three-way bisection over `n` sorted entries puts a new key when
// `smaller` of them are below it and `equal` of them equal it.
std::int64_t BisectionPosition(std::int64_t n, std::int64_t smaller, std::int64_t equal);

// Memory the build of the index may use for its passes instead of its own:
// 12 bytes per entry serve them all.
struct IndexScratch {
  void* data = nullptr;  // aligned for 8-byte values
  std::size_t bytes = 0;
};

// Entry numbers (positions in `keys`) in index order, worked out on the
// threads of `pool`.
std::vector<std::int32_t> OrderByLongitudeInsertion(const KeyColumn& keys, WorkerPool& pool,
                                                    const IndexScratch& scratch = {});
std::vector<std::int32_t> OrderByLongitudeInsertion(const std::vector<std::int32_t>& keys, WorkerPool& pool);

LMK_END_NAMESPACE

#endif  // LMK_LIB_LONGITUDE_INDEX_H_
