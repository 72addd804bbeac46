// The order in which points stand in the longitude index.
//
// The index is defined by insertion: entries are taken in file order, each
// goes to the position that a three-way bisection over the entries before it
// returns, and the tail moves up. Equal keys therefore land wherever the
// bisection first meets one of them, and no general sort reproduces that
// order. The bisection's path depends only on how many earlier entries have
// a smaller key (L), how many have an equal key (E) and on the number of
// earlier entries (n); this computes the same order in O(n log n) from those
// three numbers.
#ifndef LMK_LIB_LONGITUDE_INDEX_H_
#define LMK_LIB_LONGITUDE_INDEX_H_

#include <cstdint>
#include <vector>

namespace lmk {

// Where the three-way bisection over `n` sorted entries puts a new key when
// `smaller` of them are below it and `equal` of them equal it.
std::int64_t BisectionPosition(std::int64_t n, std::int64_t smaller, std::int64_t equal);

// Entry numbers (positions in `keys`) in index order.
std::vector<std::int32_t> OrderByLongitudeInsertion(const std::vector<std::int32_t>& keys);

}  // namespace lmk

#endif  // LMK_LIB_LONGITUDE_INDEX_H_
