#include "lib/build/longitude_index.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <mutex>
#include <utility>

#include "lib/platform/memory_hints.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

// A sorted element: the key, biased so that unsigned order is signed order,
// above the entry number. Distinct entries make every element distinct, so
// the order of the elements is the order by key with entries ascending
// among equal keys.
using Element = std::uint64_t;

Element MakeElement(std::int32_t key, std::size_t entry) {
  return static_cast<Element>(static_cast<std::uint32_t>(key) ^ 0x80000000u) << 32 | entry;
}
std::uint32_t KeyOf(Element e) { return static_cast<std::uint32_t>(e >> 32); }
std::uint32_t EntryOf(Element e) { return static_cast<std::uint32_t>(e); }

// Counts with prefix sums and a search for the k-th free position.
class Fenwick {
 public:
  explicit Fenwick(std::size_t n = 0) { Reset(n); }

  void Reset(std::size_t n) { tree_.assign(n + 1, 0); }
  // Makes the tree hold counts[0, n), in linear time.
  void Build(const std::uint32_t* counts, std::size_t n) {
    tree_.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
      tree_[i] += counts[i - 1];
      std::size_t parent = i + (i & (~i + 1));
      if (parent <= n) tree_[parent] += tree_[i];
    }
  }
  void Add(std::size_t i, std::int32_t delta) {
    for (++i; i < tree_.size(); i += i & (~i + 1)) tree_[i] += static_cast<std::uint32_t>(delta);
  }
  // Sum over positions [0, i).
  std::uint32_t Prefix(std::size_t i) const {
    std::uint32_t sum = 0;
    for (; i > 0; i &= i - 1) sum += tree_[i];
    return sum;
  }
 private:
  std::vector<std::uint32_t> tree_;
};

// [begin, end) of piece r of `pieces` equal pieces of [0, n).
std::size_t PieceStart(std::size_t n, std::size_t pieces, std::size_t r) {
  return static_cast<std::size_t>(static_cast<std::uint64_t>(n) * r / pieces);
}

std::size_t PiecesFor(std::size_t n, const WorkerPool& pool) {
  // Several pieces per thread even out uneven ones; tiny inputs take one.
  std::size_t pieces = static_cast<std::size_t>(pool.threads()) * 4;
  std::size_t most = n / 4096 + 1;
  return std::min(pieces, most);
}

// Sorts the elements of all entries: first by the top bits of the key's
// offset from the smallest key into buckets, each a run of the output, then
// every bucket by the remaining bits.
// Memory for the passes: the caller's scratch where it is large enough,
// else memory of its own.
template <class T>
T* Space(std::size_t n, const IndexScratch& scratch, std::size_t at, std::unique_ptr<T[]>* owned) {
  if (scratch.data && scratch.bytes >= at + n * sizeof(T)) {
    return reinterpret_cast<T*>(static_cast<unsigned char*>(scratch.data) + at);
  }
  *owned = std::unique_ptr<T[]>(new T[n]);
  AdviseLargeBuffer(owned->get(), n * sizeof(T));
  return owned->get();
}

Element* SortByKey(const KeyColumn& keys, WorkerPool& pool, const IndexScratch& space,
                   std::unique_ptr<Element[]>* owned) {
  std::size_t n = keys.count;
  Element* sorted = Space<Element>(n, space, 0, owned);
  std::size_t pieces = PiecesFor(n, pool);

  std::vector<std::uint32_t> lows(pieces, 0xFFFFFFFFu), highs(pieces, 0);
  pool.ForEach(pieces, [&](std::size_t r, int) {
    std::uint32_t lo = 0xFFFFFFFFu, hi = 0;
    for (std::size_t i = PieceStart(n, pieces, r), end = PieceStart(n, pieces, r + 1); i < end; ++i) {
      std::uint32_t k = KeyOf(MakeElement(keys[i], 0));
      lo = std::min(lo, k);
      hi = std::max(hi, k);
    }
    lows[r] = lo;
    highs[r] = hi;
  });
  std::uint32_t low = *std::min_element(lows.begin(), lows.end());
  std::uint32_t span = *std::max_element(highs.begin(), highs.end()) - low;

  constexpr int kBucketBits = 11;
  int width = std::bit_width(span);
  int shift = width > kBucketBits ? width - kBucketBits : 0;
  std::size_t buckets = static_cast<std::size_t>(span >> shift) + 1;
  auto bucketOf = [&](std::uint32_t k) { return static_cast<std::size_t>((k - low) >> shift); };

  // Stable scatter: piece by piece, so entries ascend in every bucket.
  std::vector<std::size_t> offsets(pieces * buckets, 0);
  pool.ForEach(pieces, [&](std::size_t r, int) {
    std::size_t* counts = offsets.data() + r * buckets;
    for (std::size_t i = PieceStart(n, pieces, r), end = PieceStart(n, pieces, r + 1); i < end; ++i) {
      ++counts[bucketOf(KeyOf(MakeElement(keys[i], 0)))];
    }
  });
  std::vector<std::size_t> bucketStart(buckets + 1, 0);
  std::size_t position = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    bucketStart[b] = position;
    for (std::size_t r = 0; r < pieces; ++r) {
      std::size_t count = offsets[r * buckets + b];
      offsets[r * buckets + b] = position;
      position += count;
    }
  }
  bucketStart[buckets] = n;
  pool.ForEach(pieces, [&](std::size_t r, int) {
    std::size_t* next = offsets.data() + r * buckets;
    for (std::size_t i = PieceStart(n, pieces, r), end = PieceStart(n, pieces, r + 1); i < end; ++i) {
      Element e = MakeElement(keys[i], i);
      sorted[next[bucketOf(KeyOf(e))]++] = e;
    }
  });
  if (shift == 0) return sorted;  // one key per bucket

  // Within a bucket: stable passes over the `shift` low bits of the offset.
  // A bucket of one key is in order already. A bucket too large for a
  // thread's own room (a city of points in a few buckets) waits, and is
  // then sorted on all threads through the free end of the scratch.
  constexpr std::size_t kOwnRoom = std::size_t{1} << 16;
  auto digitOf = [&](Element e, int done, std::uint32_t mask) {
    return static_cast<std::size_t>(((KeyOf(e) - low) >> done) & mask);
  };
  std::vector<std::vector<Element>> scratch(static_cast<std::size_t>(pool.threads()));
  std::vector<std::size_t> large;
  std::mutex largeMutex;
  pool.ForEach(buckets, [&](std::size_t b, int worker) {
    Element* first = sorted + bucketStart[b];
    std::size_t m = bucketStart[b + 1] - bucketStart[b];
    if (m < 2) return;
    if (m <= 48) {
      // The elements are distinct, so any sort is the stable one.
      for (std::size_t i = 1; i < m; ++i) {
        Element e = first[i];
        std::size_t j = i;
        for (; j > 0 && first[j - 1] > e; --j) first[j] = first[j - 1];
        first[j] = e;
      }
      return;
    }
    std::uint32_t key = KeyOf(first[0]);
    if (std::all_of(first + 1, first + m, [&](Element e) { return KeyOf(e) == key; })) return;
    if (m > kOwnRoom) {
      std::lock_guard<std::mutex> lock(largeMutex);
      large.push_back(b);
      return;
    }
    std::vector<Element>& temp = scratch[static_cast<std::size_t>(worker)];
    if (temp.size() < m) temp.resize(m);
    Element* from = first;
    Element* to = temp.data();
    for (int done = 0; done < shift; done += kBucketBits) {
      std::uint32_t mask = (1u << std::min(kBucketBits, shift - done)) - 1;
      std::size_t counts[(1 << kBucketBits) + 1] = {};
      for (std::size_t i = 0; i < m; ++i) ++counts[digitOf(from[i], done, mask) + 1];
      for (std::uint32_t d = 0; d < mask + 1; ++d) counts[d + 1] += counts[d];
      for (std::size_t i = 0; i < m; ++i) to[counts[digitOf(from[i], done, mask)]++] = from[i];
      std::swap(from, to);
    }
    if (from != first) std::copy(from, from + m, first);
  });
  if (large.empty()) return sorted;

  // The large buckets in waves whose elements fit the room together; each
  // pass runs over a whole wave at once, every bucket cut into parts, so
  // that all threads are busy however few or uneven the buckets.
  std::sort(large.begin(), large.end());
  auto sizeOf = [&](std::size_t b) { return bucketStart[b + 1] - bucketStart[b]; };
  std::size_t most = 0, total = 0;
  for (std::size_t b : large) {
    most = std::max(most, sizeOf(b));
    total += sizeOf(b);
  }
  std::size_t tail = space.data && space.bytes > n * sizeof(Element) ? (space.bytes - n * sizeof(Element)) / sizeof(Element) : 0;
  std::size_t roomSize = std::max(most, std::min(total, tail));
  std::unique_ptr<Element[]> ownRoom;
  Element* room = Space<Element>(roomSize, space, n * sizeof(Element), &ownRoom);
  constexpr std::size_t kDigits = std::size_t{1} << kBucketBits;
  struct Part {
    std::size_t bucket;    // in `large`
    std::size_t begin, end;  // within the bucket
  };
  for (std::size_t first = 0; first < large.size();) {
    std::size_t last = first, wave = 0;
    while (last < large.size() && (last == first || wave + sizeOf(large[last]) <= roomSize)) wave += sizeOf(large[last++]);
    std::vector<std::size_t> roomAt(last - first);
    std::vector<Part> parts;
    std::size_t stretch = std::max<std::size_t>(std::size_t{1} << 15, wave / (static_cast<std::size_t>(pool.threads()) * 4) + 1);
    for (std::size_t k = first, at = 0; k < last; ++k) {
      roomAt[k - first] = at;
      at += sizeOf(large[k]);
      for (std::size_t from = 0; from < sizeOf(large[k]); from += stretch) {
        parts.push_back({k, from, std::min(sizeOf(large[k]), from + stretch)});
      }
    }
    // Pass by pass the elements go from their place to the room and back.
    auto placeOf = [&](std::size_t k, bool inRoom) {
      return inRoom ? room + roomAt[k - first] : sorted + bucketStart[large[k]];
    };
    std::vector<std::size_t> next(parts.size() * kDigits);
    bool inRoom = false;
    for (int done = 0; done < shift; done += kBucketBits) {
      std::uint32_t mask = (1u << std::min(kBucketBits, shift - done)) - 1;
      std::fill(next.begin(), next.end(), 0);
      pool.ForEach(parts.size(), [&](std::size_t r, int) {
        const Part& part = parts[r];
        const Element* from = placeOf(part.bucket, inRoom);
        std::size_t* counts = next.data() + r * kDigits;
        for (std::size_t i = part.begin; i < part.end; ++i) ++counts[digitOf(from[i], done, mask)];
      });
      for (std::size_t r = 0; r < parts.size();) {
        std::size_t end = r;
        while (end < parts.size() && parts[end].bucket == parts[r].bucket) ++end;
        std::size_t position = 0;
        for (std::size_t d = 0; d <= mask; ++d) {
          for (std::size_t q = r; q < end; ++q) {
            std::size_t count = next[q * kDigits + d];
            next[q * kDigits + d] = position;
            position += count;
          }
        }
        r = end;
      }
      pool.ForEach(parts.size(), [&](std::size_t r, int) {
        const Part& part = parts[r];
        const Element* from = placeOf(part.bucket, inRoom);
        Element* to = placeOf(part.bucket, !inRoom);
        std::size_t* at = next.data() + r * kDigits;
        for (std::size_t i = part.begin; i < part.end; ++i) to[at[digitOf(from[i], done, mask)]++] = from[i];
      });
      inRoom = !inRoom;
    }
    if (inRoom) {
      pool.ForEach(parts.size(), [&](std::size_t r, int) {
        const Part& part = parts[r];
        std::copy(placeOf(part.bucket, true) + part.begin, placeOf(part.bucket, true) + part.end,
                  placeOf(part.bucket, false) + part.begin);
      });
    }
    first = last;
  }
  return sorted;
}

// For every element at position p with two equal keys before it, the number
// of entries that come before its entry and have a smaller key. Among all
// earlier positions, those with a smaller entry number are exactly those
// (the members of its group before it count among them). They are counted
// in two parts, each by a sweep that stays in cache: entries in lower blocks
// of 2^16 entry numbers, over the positions with a count per block, and
// entries of its own block, over each block's positions, gathered in order,
// with a count per entry.
void CountEarlierSmaller(const Element* sorted, std::size_t n, WorkerPool& pool, const IndexScratch& space,
                         std::uint32_t* earlier) {
  constexpr int kBlockBits = 16;
  constexpr std::uint32_t kLowMask = (1u << kBlockBits) - 1;
  constexpr std::uint32_t kTied = 1u << kBlockBits;
  std::size_t blocks = (n >> kBlockBits) + 1;
  std::size_t pieces = PiecesFor(n, pool);
  // The first two members of a group need no count: they always go first.
  auto isTied = [&](std::size_t p) { return p > 0 && KeyOf(sorted[p]) == KeyOf(sorted[p - 1]); };
  auto needsCount = [&](std::size_t p) { return p > 1 && isTied(p) && isTied(p - 1); };
  auto blockOf = [&](std::size_t p) { return static_cast<std::size_t>(EntryOf(sorted[p]) >> kBlockBits); };

  // Per piece and block: the positions of that block in earlier pieces.
  std::vector<std::uint32_t> before(pieces * blocks, 0);
  pool.ForEach(pieces, [&](std::size_t r, int) {
    if (r + 1 == pieces) return;
    std::uint32_t* counts = before.data() + (r + 1) * blocks;
    for (std::size_t p = PieceStart(n, pieces, r), end = PieceStart(n, pieces, r + 1); p < end; ++p) {
      ++counts[blockOf(p)];
    }
  });
  std::vector<std::size_t> blockStart(blocks + 1, 0);
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint32_t running = 0;
    for (std::size_t r = 1; r < pieces; ++r) {
      running += before[r * blocks + b];
      before[r * blocks + b] = running;
    }
  }
  // The last piece's own counts give each block's size.
  std::vector<std::uint32_t> lastCounts(blocks, 0);
  for (std::size_t p = PieceStart(n, pieces, pieces - 1); p < n; ++p) ++lastCounts[blockOf(p)];
  for (std::size_t b = 0; b < blocks; ++b) {
    blockStart[b + 1] = blockStart[b] + before[(pieces - 1) * blocks + b] + lastCounts[b];
  }

  // Every block's elements in position order: the low bits of the entry
  // number and whether the element is tied; a tied one gets its count in
  // its own block in their place.
  std::unique_ptr<std::uint32_t[]> ownGathered;
  std::uint32_t* gathered = Space<std::uint32_t>(n, space, n * sizeof(Element), &ownGathered);
  auto eachSlot = [&](std::size_t r, auto visit) {
    std::vector<std::size_t> next(blocks);
    for (std::size_t b = 0; b < blocks; ++b) next[b] = blockStart[b] + before[r * blocks + b];
    for (std::size_t p = PieceStart(n, pieces, r), end = PieceStart(n, pieces, r + 1); p < end; ++p) {
      visit(p, next[blockOf(p)]++);
    }
  };
  pool.ForEach(pieces, [&](std::size_t r, int) {
    eachSlot(r, [&](std::size_t p, std::size_t slot) {
      gathered[slot] = (EntryOf(sorted[p]) & kLowMask) | (needsCount(p) ? kTied : 0);
    });
  });
  std::vector<Fenwick> withinBlock(static_cast<std::size_t>(pool.threads()));
  pool.ForEach(blocks, [&](std::size_t b, int worker) {
    Fenwick& counts = withinBlock[static_cast<std::size_t>(worker)];
    counts.Reset(std::size_t{1} << kBlockBits);
    for (std::size_t k = blockStart[b]; k < blockStart[b + 1]; ++k) {
      std::uint32_t v = gathered[k];
      std::uint32_t low = v & kLowMask;
      if (v & kTied) gathered[k] = counts.Prefix(low);
      counts.Add(low, 1);
    }
  });

  // Lower blocks, and the sum. The members of the element's group before it
  // are among both counts' earlier entries and come off.
  pool.ForEach(pieces, [&](std::size_t r, int) {
    std::size_t begin = PieceStart(n, pieces, r);
    if (begin == PieceStart(n, pieces, r + 1)) return;
    Fenwick counts;
    counts.Build(before.data() + r * blocks, blocks);
    std::size_t groupStart = static_cast<std::size_t>(
        std::lower_bound(sorted, sorted + begin, static_cast<Element>(KeyOf(sorted[begin])) << 32) - sorted);
    eachSlot(r, [&](std::size_t p, std::size_t slot) {
      if (!isTied(p)) groupStart = p;
      std::size_t block = blockOf(p);
      if (p >= groupStart + 2) {
        earlier[p] = counts.Prefix(block) + gathered[slot] - static_cast<std::uint32_t>(p - groupStart);
      }
      counts.Add(block, 1);
    });
  });
}

// BisectionPosition(t, s, j) - s for eight members at once, their steps
// side by side so that none waits on its own last step. Every member has an
// equal key before it (j >= 1), so each bisection ends on a position in
// [s, s + j) and stays there.
void RankEight(const std::uint32_t* t, const std::uint32_t* s, const std::uint32_t* j, std::uint32_t* rank) {
#if defined(__GNUC__)
  // The eight lanes as two vectors of four, the width every target's
  // vector registers have; compared signed, since all are below 2^31.
  typedef std::int32_t Lanes __attribute__((vector_size(16)));
  typedef std::uint32_t Unsigned __attribute__((vector_size(16)));
  Lanes lo[2] = {}, hi[2], smaller[2], top[2];
  std::memcpy(hi, t, sizeof(hi));
  std::memcpy(smaller, s, sizeof(smaller));
  std::memcpy(top, j, sizeof(top));
  for (int h = 0; h < 2; ++h) top[h] += smaller[h];
  for (;;) {
    Lanes open = {};
    for (int h = 0; h < 2; ++h) {
      // The sum may pass 2^31, the middle may not: hi <= t < 2^31.
      Lanes mid = reinterpret_cast<Lanes>((reinterpret_cast<Unsigned>(lo[h]) + reinterpret_cast<Unsigned>(hi[h])) >> 1);
      Lanes above = mid >= top[h];
      Lanes below = mid < smaller[h];
      Lanes found = ~(above | below);
      lo[h] = (below & (mid + 1)) | (found & mid) | (above & lo[h]);
      hi[h] = (below & hi[h]) | (~below & mid);
      open |= lo[h] ^ hi[h];
    }
    std::uint64_t words[2];
    std::memcpy(words, &open, sizeof(words));
    if ((words[0] | words[1]) == 0) break;
  }
  for (int h = 0; h < 2; ++h) lo[h] -= smaller[h];
  std::memcpy(rank, lo, sizeof(lo));
#else
  std::uint32_t lo[8], hi[8], top[8];
  for (int l = 0; l < 8; ++l) {
    lo[l] = 0;
    hi[l] = t[l];
    top[l] = s[l] + j[l];
  }
  // Masks instead of branches: which way a bisection goes next is as good
  // as random, and the eight lanes fit one vector register.
  for (;;) {
    std::uint32_t open = 0;
    for (int l = 0; l < 8; ++l) {
      std::uint32_t mid = (lo[l] + hi[l]) >> 1;  // hi <= t < 2^31
      std::uint32_t above = 0u - static_cast<std::uint32_t>(mid >= top[l]);
      std::uint32_t below = 0u - static_cast<std::uint32_t>(mid < s[l]);
      std::uint32_t found = ~(above | below);
      lo[l] = (below & (mid + 1)) | (found & mid) | (above & lo[l]);
      hi[l] = (below & hi[l]) | (~below & mid);
      open |= lo[l] ^ hi[l];
    }
    if (open == 0) break;
  }
  for (int l = 0; l < 8; ++l) rank[l] = lo[l] - s[l];
#endif
}

// Members gathered eight at a time for RankEight; done(where, rank) gets
// each member's rank, where `where` is what Add was given for it.
template <class Done>
class RankLanes {
 public:
  explicit RankLanes(Done done) : done_(done) {}
  ~RankLanes() { Flush(); }

  // The member with entry number t, `smaller` earlier smaller entries and
  // `j` members of its group before it.
  void Add(std::size_t where, std::uint32_t t, std::uint32_t smaller, std::uint32_t j) {
    at_[lanes_] = where;
    t_[lanes_] = t;
    below_[lanes_] = smaller;
    j_[lanes_] = j;
    if (++lanes_ == 8) Flush();
  }
  void Flush() {
    if (lanes_ == 0) return;
    for (int l = lanes_; l < 8; ++l) t_[l] = below_[l] = 0, j_[l] = 1;  // idle lanes end at once
    std::uint32_t rank[8];
    RankEight(t_, below_, j_, rank);
    for (int l = 0; l < lanes_; ++l) done_(at_[l], rank[l]);
    lanes_ = 0;
  }

 private:
  Done done_;
  std::uint32_t t_[8], below_[8], j_[8];
  std::size_t at_[8];
  int lanes_ = 0;
};

// A member of a group on its way to its place: the members are taken last
// first, each to the free slot of its rank among those still free, since
// the members after it were put in around it.
struct Placing {
  std::uint32_t member;  // its number within the group
  std::uint32_t rank;    // among the free slots of the range it is in
};

// Moves the members of from[0, size) to `to`: those of the left half of
// their range to to[0, size / 2), the others behind them with their ranks
// among the right half's free slots, both in their order. Which way a
// member goes is as good as random: each is written to both sides, and
// only the side it belongs to moves on (to a spare place once it is full).
void SplitHalves(const Placing* from, Placing* to, std::size_t size) {
  std::size_t half = size / 2;
  Placing* left = to;
  Placing* leftEnd = to + half;
  Placing* right = to + half;
  Placing* rightEnd = to + size;
  Placing spare;
  std::uint32_t leftFree = static_cast<std::uint32_t>(half);
  for (std::size_t i = 0; i < size; ++i) {
    Placing p = from[i];
    bool goesLeft = p.rank < leftFree;
    *(left < leftEnd ? left : &spare) = p;
    *(right < rightEnd ? right : &spare) = {p.member, p.rank - leftFree};
    left += goesLeft;
    right += !goesLeft;
    leftFree -= goesLeft;
  }
}

// Places the `size` members of from[0, size), last first, in the slots
// [0, size): place[slot] gets the member. A range is halved: the members
// whose slot lies in the left half are those whose rank is below the free
// slots left there when their turn comes; each half is then placed alone,
// in one pass over its members. `spare` has room for `size` of them.
void PlaceByHalves(Placing* from, Placing* spare, std::size_t size, std::uint32_t* place) {
  if (size <= 4) {
    std::uint32_t free[4] = {0, 1, 2, 3};
    for (std::size_t i = 0; i < size; ++i) {
      std::uint32_t r = from[i].rank;
      place[free[r]] = from[i].member;
      for (std::size_t j = r; j + 1 < size - i; ++j) free[j] = free[j + 1];
    }
    return;
  }
  std::size_t half = size / 2;
  SplitHalves(from, spare, size);
  PlaceByHalves(spare, from, half, place);
  PlaceByHalves(spare + half, from + half, size - half, place + half);
}

// One large group: its members' ranks are found on all threads, then its
// ranges are halved level by level, each level's ranges split on all
// threads, until there are enough ranges for every thread to place some
// alone. The group's own place in `sorted` serves as one of the two areas
// the members move between, and its place in `smaller` takes the slots.
void PlaceLargeGroup(Element* sorted, std::size_t n, std::size_t start, std::uint32_t* smaller,
                     WorkerPool& pool) {
  std::size_t m = 1;
  while (start + m < n && KeyOf(sorted[start + m]) == KeyOf(sorted[start])) ++m;
  Element* group = sorted + start;
  auto members = std::unique_ptr<Element[]>(new Element[m]);
  auto placing = std::unique_ptr<Placing[]>(new Placing[m]);
  Placing* from = placing.get();
  Placing* to = reinterpret_cast<Placing*>(group);
  static_assert(sizeof(Placing) <= sizeof(Element));
  // Last member first, each with its rank; the first two have rank 0.
  constexpr std::size_t kStretch = 1 << 14;
  pool.ForEach((m + kStretch - 1) / kStretch, [&](std::size_t r, int) {
    std::size_t begin = r * kStretch, end = std::min(m, begin + kStretch);
    std::copy(group + begin, group + end, members.get() + begin);
    RankLanes lanes([&](std::size_t k, std::uint32_t rank) {
      from[m - 1 - k] = {static_cast<std::uint32_t>(k), rank};
    });
    for (std::size_t k = begin; k < end; ++k) {
      if (k < 2) {
        from[m - 1 - k] = {static_cast<std::uint32_t>(k), 0};
      } else {
        lanes.Add(k, EntryOf(group[k]), smaller[start + k], static_cast<std::uint32_t>(k));
      }
    }
  });
  std::uint32_t* place = smaller + start;
  // Ranges of a level: [begin, end) of the slots, and of their members.
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, m}};
  std::size_t enough = static_cast<std::size_t>(pool.threads()) * 8;
  while (ranges.size() < enough && ranges.front().second - ranges.front().first > 4096) {
    pool.ForEach(ranges.size(), [&](std::size_t r, int) {
      auto [begin, end] = ranges[r];
      SplitHalves(from + begin, to + begin, end - begin);
    });
    std::vector<std::pair<std::size_t, std::size_t>> halves;
    for (auto [begin, end] : ranges) {
      std::size_t middle = begin + (end - begin) / 2;
      halves.push_back({begin, middle});
      halves.push_back({middle, end});
    }
    ranges.swap(halves);
    std::swap(from, to);
  }
  pool.ForEach(ranges.size(), [&](std::size_t r, int) {
    auto [begin, end] = ranges[r];
    PlaceByHalves(from + begin, to + begin, end - begin, place + begin);
  });
  pool.ForEach(ranges.size(), [&](std::size_t r, int) {
    for (std::size_t slot = ranges[r].first; slot < ranges[r].second; ++slot) group[slot] = members[place[slot]];
  });
}

// Puts the members of every group of equal keys in their insertion order.
// The j-th member of a group goes to place rank_j among the j placed before
// it; the first two always go first. `smaller` holds, for every member from
// the third on, the count of earlier smaller entries and gets its rank.
void OrderTiedGroups(Element* sorted, std::size_t n, std::uint32_t* smaller, WorkerPool& pool) {
  std::size_t pieces = PiecesFor(n, pool);
  // Groups larger than this are placed afterwards, each on all threads.
  constexpr std::size_t kLargeGroup = 1 << 16;
  std::vector<std::size_t> large;
  std::mutex largeMutex;
  struct Scratch {
    std::vector<Element> placed;
    std::vector<Placing> placing;
    std::vector<std::uint32_t> place;
  };
  std::vector<Scratch> scratch(static_cast<std::size_t>(pool.threads()));
  // Every group is ordered by the piece in which it starts. Where each
  // piece's groups begin (its first group start, else where the next
  // piece's begin) is found before anything moves: a piece then reads and
  // moves nothing outside [begins[r], begins[r + 1]), not even the first
  // member of the group behind its last, which another piece moves.
  std::vector<std::size_t> begins(pieces + 1, n);
  pool.ForEach(pieces, [&](std::size_t r, int) {
    std::size_t first = PieceStart(n, pieces, r), end = PieceStart(n, pieces, r + 1);
    while (first < end && first > 0 && KeyOf(sorted[first]) == KeyOf(sorted[first - 1])) ++first;
    begins[r] = first;
  });
  for (std::size_t r = pieces; r-- > 0;) {
    if (begins[r] == PieceStart(n, pieces, r + 1)) begins[r] = begins[r + 1];
  }
  pool.ForEach(pieces, [&](std::size_t r, int worker) {
    Scratch& s = scratch[static_cast<std::size_t>(worker)];
    std::size_t first = begins[r], end = begins[r + 1];
    auto eachGroup = [&](auto visit) {
      for (std::size_t p = first; p < end;) {
        std::size_t start = p++;
        while (p < end && KeyOf(sorted[p]) == KeyOf(sorted[start])) ++p;
        if (p - start > 1) visit(start, p - start);
      }
    };

    {
      RankLanes lanes([&](std::size_t at, std::uint32_t rank) { smaller[at] = rank; });
      eachGroup([&](std::size_t start, std::size_t m) {
        if (m > kLargeGroup) return;  // ranked with the group, on all threads
        for (std::size_t k = 2; k < m; ++k) {
          lanes.Add(start + k, EntryOf(sorted[start + k]), smaller[start + k], static_cast<std::uint32_t>(k));
        }
      });
    }

    eachGroup([&](std::size_t start, std::size_t m) {
      Element* group = sorted + start;
      auto rankOf = [&](std::size_t k) { return k < 2 ? 0 : smaller[start + k]; };
      if (m <= 64) {
        s.placed.clear();
        for (std::size_t k = 0; k < m; ++k) s.placed.insert(s.placed.begin() + rankOf(k), group[k]);
        std::copy(s.placed.begin(), s.placed.end(), group);
      } else if (m <= kLargeGroup) {
        s.placed.assign(group, group + m);
        s.placing.resize(2 * m);
        s.place.resize(m);
        for (std::size_t k = 0; k < m; ++k) {
          s.placing[k] = {static_cast<std::uint32_t>(m - 1 - k), rankOf(m - 1 - k)};
        }
        PlaceByHalves(s.placing.data(), s.placing.data() + m, m, s.place.data());
        for (std::size_t slot = 0; slot < m; ++slot) group[slot] = s.placed[s.place[slot]];
      } else {
        std::lock_guard<std::mutex> lock(largeMutex);
        large.push_back(start);
      }
    });
  });
  std::sort(large.begin(), large.end());
  for (std::size_t start : large) PlaceLargeGroup(sorted, n, start, smaller, pool);
}

}  // namespace

std::int64_t BisectionPosition(std::int64_t n, std::int64_t smaller, std::int64_t equal) {
  std::int64_t lo = 0, hi = n, top = smaller + equal;
  while (lo != hi) {
    std::int64_t mid = (lo + hi) / 2;
    bool above = mid >= top;
    bool below = mid < smaller;
    if (!above && !below) return mid;
    // Which side comes next is as good as random: no branch to mispredict.
    hi = above ? mid : hi;
    lo = below ? mid + 1 : lo;
  }
  return lo;
}

std::vector<std::int32_t> OrderByLongitudeInsertion(const KeyColumn& keys, WorkerPool& pool,
                                                    const IndexScratch& scratch) {
  std::size_t n = keys.count;
  std::vector<std::int32_t> index;
  if (n == 0) return index;
  std::unique_ptr<Element[]> owned;
  Element* sorted = SortByKey(keys, pool, scratch, &owned);

  std::size_t pieces = PiecesFor(n, pool);
  std::vector<char> tied(pieces, 0);
  pool.ForEach(pieces, [&](std::size_t r, int) {
    std::size_t begin = std::max<std::size_t>(PieceStart(n, pieces, r), 1);
    for (std::size_t p = begin, end = PieceStart(n, pieces, r + 1); p < end; ++p) {
      if (KeyOf(sorted[p]) == KeyOf(sorted[p - 1])) {
        tied[r] = 1;
        return;
      }
    }
  });
  // The counts of the tied members are held where the index goes, each
  // position's count read before its entry number takes its place.
  index.resize(n);
  if (std::find(tied.begin(), tied.end(), 1) != tied.end()) {
    std::uint32_t* smaller = reinterpret_cast<std::uint32_t*>(index.data());
    CountEarlierSmaller(sorted, n, pool, scratch, smaller);
    OrderTiedGroups(sorted, n, smaller, pool);
  }

  pool.ForEach(pieces, [&](std::size_t r, int) {
    for (std::size_t p = PieceStart(n, pieces, r), end = PieceStart(n, pieces, r + 1); p < end; ++p) {
      index[p] = static_cast<std::int32_t>(EntryOf(sorted[p]));
    }
  });
  return index;
}

std::vector<std::int32_t> OrderByLongitudeInsertion(const std::vector<std::int32_t>& keys, WorkerPool& pool) {
  const unsigned char* all = reinterpret_cast<const unsigned char*>(keys.data());
  return OrderByLongitudeInsertion(KeyColumn{&all, 62, sizeof(std::int32_t), 0, keys.size()}, pool);
}

LMK_END_NAMESPACE
