// The library on several application threads at once: builders share
// nothing, so eight threads that each build, write and query an overlay of
// their own get what the same work gives on one thread, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lmk/box_query.h"
#include "lmk/byte_sink.h"
#include "lmk/byte_source.h"
#include "lmk/overlay_builder.h"

namespace lmk {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LMK_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LMK_UNDER_SANITIZER 1
#endif
#endif

constexpr int kBuilders = 8;
// Under a sanitizer (a build without optimisation, every access checked)
// a quarter of the points keeps the test at a few seconds: the threads
// still build at the same time, in as many pieces per build.
#ifdef LMK_UNDER_SANITIZER
constexpr int kPointsPerBuilder = 75000;
#else
constexpr int kPointsPerBuilder = 300000;
#endif

// The boxes every overlay is asked for: a region, a thin strip, and part
// of the cluster of ties. (The whole overlay is compared byte for byte.)
const ClosedBox kBoxes[] = {  // west, south, east, north
    {-1000000, 3500000, 1500000, 5500000},
    {-4010000, -9000000, -4000000, 9000000},
    {110000, 5210000, 120000, 5215000},
};
constexpr int kBoxCount = sizeof(kBoxes) / sizeof(kBoxes[0]);

// What one thread's work gives: the overlay, and per box the points the
// query found (coordinates and name, in file order) and how many of the
// points added lie in it, counted as they were added.
struct Outcome {
  std::string overlay;
  std::string found[kBoxCount];
  std::int64_t foundCount[kBoxCount] = {};
  std::int64_t inside[kBoxCount] = {};
  std::string failure;
};

std::uint64_t Next(std::uint64_t* state) {
  std::uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Builds the overlay of builder `seed` on `threads` threads, writes it to
// memory and queries it. Points of every seed are spread over the world,
// with a share of them in a cluster of equal longitudes; odd seeds give
// some points further strings (extended records).
Outcome Work(int seed, int threads) {
  Outcome outcome;
  OverlayBuilder builder(BuildOptions{threads});
  std::uint64_t state = 1000 + static_cast<std::uint64_t>(seed);
  for (int i = 0; i < kPointsPerBuilder; ++i) {
    std::uint64_t r = Next(&state);
    std::int32_t x, y;
    if (r % 5 == 0) {
      x = 110000 + static_cast<std::int32_t>((r >> 8) % 40) * 500;
      y = 5210000 + static_cast<std::int32_t>((r >> 20) % 20000);
    } else {
      x = static_cast<std::int32_t>((r >> 8) % 35999999) - 17999999;
      y = static_cast<std::int32_t>((r >> 36) % 17999999) - 8999999;
    }
    char name[32];
    int length = std::snprintf(name, sizeof(name), "s%d p%d", seed, i);
    bool further = seed % 2 == 1 && i % 7 == 0;
    if (Error e = builder.AddPoint(x, y, std::string_view(name, static_cast<std::size_t>(length)),
                                   further ? "second" : "", further && i % 3 ? "third" : "")) {
      outcome.failure = "point " + std::to_string(i) + ": " + e.reason;
      return outcome;
    }
    for (int b = 0; b < kBoxCount; ++b) outcome.inside[b] += kBoxes[b].Contains(x, y) ? 1 : 0;
  }
  MemorySink out;
  if (Error e = builder.Write(&out)) {
    outcome.failure = "write: " + e.reason;
    return outcome;
  }
  outcome.overlay = std::move(out.bytes());
  for (int b = 0; b < kBoxCount; ++b) {
    MemorySource source(outcome.overlay);
    BoxQuery query(&source, kBoxes[b]);
    LmkRecord point;
    for (;;) {
      Result<bool> next = query.Next(&point);
      if (!next.ok() || !*next) break;
      ++outcome.foundCount[b];
      outcome.found[b] += std::to_string(point.x) + "," + std::to_string(point.y) + ",";
      outcome.found[b].append(point.name.data(), point.name.size());
      outcome.found[b] += '\n';
    }
    if (query.error()) {
      outcome.failure = "query " + std::to_string(b) + ": " + query.error().reason;
      return outcome;
    }
  }
  return outcome;
}

TEST(LibraryThreads, BuildersOnThreadsOfTheirOwnGiveWhatOneThreadGives) {
  // Each builder on a pool of its own of 1 to 4 threads, all at once.
  std::vector<Outcome> together(kBuilders);
  std::vector<std::thread> threads;
  for (int t = 0; t < kBuilders; ++t) {
    threads.emplace_back([&together, t] { together[static_cast<std::size_t>(t)] = Work(t, 1 + t % 4); });
  }
  for (std::thread& t : threads) t.join();

  for (int t = 0; t < kBuilders; ++t) {
    SCOPED_TRACE("builder " + std::to_string(t));
    const Outcome& mine = together[static_cast<std::size_t>(t)];
    ASSERT_EQ(mine.failure, "");
    Outcome alone = Work(t, 1);
    ASSERT_EQ(alone.failure, "");
    EXPECT_TRUE(mine.overlay == alone.overlay) << mine.overlay.size() << " bytes, alone " << alone.overlay.size();
    for (int b = 0; b < kBoxCount; ++b) {
      EXPECT_EQ(alone.foundCount[b], alone.inside[b]) << "box " << b;
      EXPECT_GT(alone.foundCount[b], 0) << "box " << b;
      EXPECT_TRUE(mine.found[b] == alone.found[b]) << "box " << b;
    }
  }
}

}  // namespace
}  // namespace lmk
