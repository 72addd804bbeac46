#include "lib/longitude_index.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "lib/platform/memory_hints.h"

namespace lmk {

namespace {

// Counts of marked positions, with prefix sums and a search for the k-th
// unmarked position.
class Fenwick {
 public:
  explicit Fenwick(std::size_t n) : tree_(n + 1, 0) {}

  void Add(std::size_t i, std::int32_t delta) {
    for (++i; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  }
  // Sum over positions [0, i).
  std::int64_t Prefix(std::size_t i) const {
    std::int64_t sum = 0;
    for (; i > 0; i &= i - 1) sum += tree_[i];
    return sum;
  }
  // The position where the prefix sum first exceeds k (all values 0 or 1).
  std::size_t FindKth(std::int64_t k) const {
    std::size_t pos = 0;
    std::size_t step = 1;
    while (step * 2 < tree_.size()) step *= 2;
    for (; step > 0; step /= 2) {
      if (pos + step < tree_.size() && tree_[pos + step] <= k) {
        pos += step;
        k -= tree_[pos];
      }
    }
    return pos;
  }

 private:
  std::vector<std::int32_t> tree_;
};

// A set of positions with counts of the members below a position. A bit per
// position and a Fenwick tree over blocks of 512 bits: both stay in cache
// for tens of millions of positions, where a plain Fenwick tree would not.
class MarkedPositions {
 public:
  explicit MarkedPositions(std::size_t n) : bits_(n / 64 + 1, 0), blocks_(n / kBlockBits + 1) {}

  void Mark(std::size_t i) {
    bits_[i / 64] |= std::uint64_t{1} << (i % 64);
    blocks_.Add(i / kBlockBits, 1);
    ++members_;
  }
  // Members below i.
  std::int64_t CountBelow(std::size_t i) const {
    if (members_ == 0) return 0;
    std::int64_t count = blocks_.Prefix(i / kBlockBits);
    for (std::size_t w = (i / kBlockBits) * (kBlockBits / 64); w < i / 64; ++w) {
      count += BitCount(bits_[w]);
    }
    if (i % 64) count += BitCount(bits_[i / 64] & ((std::uint64_t{1} << (i % 64)) - 1));
    return count;
  }

 private:
  // Inline: without a popcount instruction in the target, std::popcount is a
  // library call.
  static int BitCount(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555u);
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((v * 0x0101010101010101u) >> 56);
  }

  std::int64_t members_ = 0;
  static constexpr std::size_t kBlockBits = 512;
  std::vector<std::uint64_t> bits_;
  Fenwick blocks_;
};

// Sorts (key, entry) pairs by key, keeping entry order among equal keys.
std::unique_ptr<std::uint64_t[]> SortByKey(const std::vector<std::int32_t>& keys) {
  std::size_t n = keys.size();
  auto a = std::make_unique_for_overwrite<std::uint64_t[]>(n);
  auto b = std::make_unique_for_overwrite<std::uint64_t[]>(n);
  AdviseLargeBuffer(a.get(), n * sizeof(std::uint64_t));
  AdviseLargeBuffer(b.get(), n * sizeof(std::uint64_t));
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t biased = static_cast<std::uint32_t>(keys[i]) ^ 0x80000000u;
    a[i] = biased << 32 | i;
  }
  // Three stable passes of 11 bits over the key half.
  for (int shift = 32; shift < 64; shift += 11) {
    std::size_t counts[2049] = {};
    for (std::size_t i = 0; i < n; ++i) ++counts[((a[i] >> shift) & 2047) + 1];
    for (int d = 0; d < 2048; ++d) counts[d + 1] += counts[d];
    for (std::size_t i = 0; i < n; ++i) b[counts[(a[i] >> shift) & 2047]++] = a[i];
    a.swap(b);
  }
  return a;
}

}  // namespace

std::int64_t BisectionPosition(std::int64_t n, std::int64_t smaller, std::int64_t equal) {
  std::int64_t lo = 0, hi = n;
  while (lo != hi) {
    std::int64_t mid = (lo + hi) / 2;
    if (mid >= smaller + equal) {
      hi = mid;
    } else if (mid < smaller) {
      lo = mid + 1;
    } else {
      return mid;
    }
  }
  return lo;
}

std::vector<std::int32_t> OrderByLongitudeInsertion(const std::vector<std::int32_t>& keys) {
  std::size_t n = keys.size();
  std::unique_ptr<std::uint64_t[]> sorted = SortByKey(keys);
  std::vector<std::int32_t> index(n);
  for (std::size_t i = 0; i < n; ++i) index[i] = static_cast<std::int32_t>(sorted[i] & 0xFFFFFFFFu);

  // Groups of equal keys, as runs of the sorted order; entries ascend in each.
  auto keyAt = [&](std::size_t i) { return sorted[i] >> 32; };
  bool anyTies = false;
  for (std::size_t i = 1; i < n && !anyTies; ++i) anyTies = keyAt(i) == keyAt(i - 1);
  if (!anyTies) return index;

  // Marks the entry numbers of every smaller key, group by group.
  MarkedPositions earlierSmaller(n);
  std::vector<std::int64_t> rank;      // insertion rank within the group, per member
  std::vector<std::int32_t> placed;    // small groups: members in their order
  for (std::size_t start = 0; start < n;) {
    std::size_t end = start + 1;
    while (end < n && keyAt(end) == keyAt(start)) ++end;
    std::size_t m = end - start;
    if (m > 1) {
      rank.assign(m, 0);
      for (std::size_t j = 1; j < m; ++j) {
        std::size_t t = static_cast<std::size_t>(index[start + j]);
        std::int64_t smaller = earlierSmaller.CountBelow(t);
        rank[j] = BisectionPosition(static_cast<std::int64_t>(t), smaller,
                                    static_cast<std::int64_t>(j)) - smaller;
      }
      if (m <= 64) {
        placed.clear();
        for (std::size_t j = 0; j < m; ++j) {
          placed.insert(placed.begin() + rank[j], index[start + j]);
        }
        for (std::size_t j = 0; j < m; ++j) index[start + j] = placed[j];
      } else {
        // Backwards, each member takes the free slot of its rank: members
        // that came later were put in around it.
        Fenwick taken(m);
        std::vector<std::int32_t> members(index.begin() + static_cast<std::ptrdiff_t>(start),
                                          index.begin() + static_cast<std::ptrdiff_t>(end));
        for (std::size_t j = 0; j < m; ++j) taken.Add(j, 1);
        for (std::size_t j = m; j-- > 0;) {
          std::size_t slot = taken.FindKth(rank[j]);
          taken.Add(slot, -1);
          index[start + slot] = members[j];
        }
      }
    }
    for (std::size_t j = start; j < end; ++j) earlierSmaller.Mark(static_cast<std::size_t>(index[j]));
    start = end;
  }
  return index;
}

}  // namespace lmk
