#include "lib/parallel/ordered_pieces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lmk {
namespace {

// Pieces of uneven cost on many threads, some slower to make and some
// slower to take, so that the ring runs full and threads wait for room:
// every piece is taken once, in order, with the bytes it made, and never
// more than the ring's room lie made and not yet taken.
TEST(OrderedPieces, TakesEveryPieceInOrderWithinTheRing) {
  for (int threads : {1, 2, 3, 8, 15}) {
    WorkerPool pool(threads);
    constexpr std::size_t kPieces = 3000;
    std::vector<int> delay(kPieces);
    std::mt19937 random(static_cast<unsigned>(threads));
    for (int& d : delay) d = random() % 50 == 0 ? 400 : static_cast<int>(random() % 20);
    std::atomic<long> ahead{0};
    std::atomic<long> mostAhead{0};
    std::vector<std::size_t> taken;
    ForEachInOrder(
        pool, kPieces,
        [&](std::size_t i, int, ByteBuilder& bytes) {
          std::this_thread::sleep_for(std::chrono::microseconds(delay[i]));
          std::string text = std::to_string(i);
          bytes.Append(text.data(), text.size());
          long now = ++ahead;
          for (long most = mostAhead; now > most && !mostAhead.compare_exchange_weak(most, now);) {
          }
        },
        [&](std::size_t i, const ByteBuilder& bytes) {
          if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(30));
          --ahead;
          ASSERT_EQ(std::to_string(i), std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
          taken.push_back(i);
        });
    ASSERT_EQ(kPieces, taken.size()) << threads;
    for (std::size_t i = 0; i < kPieces; ++i) ASSERT_EQ(i, taken[i]) << threads;
    EXPECT_LE(mostAhead.load(), 2 * pool.threads() + 1) << threads;
  }
}

// A piece that throws while other threads wait for room in the ring ends
// the loop: the exception comes out and no thread is left waiting.
TEST(OrderedPieces, AFailedPieceEndsTheLoopWithoutAWaitingThread) {
  WorkerPool pool(6);
  for (std::size_t failing : {std::size_t{0}, std::size_t{5}, std::size_t{700}}) {
    std::atomic<std::size_t> takenCount{0};
    EXPECT_THROW(ForEachInOrder(
                     pool, 2000,
                     [&](std::size_t i, int, ByteBuilder&) {
                       // The first piece is slow, so that the ring fills behind it.
                       if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                       if (i == failing) throw std::runtime_error("piece failed");
                     },
                     [&](std::size_t i, const ByteBuilder&) {
                       EXPECT_LT(i, failing);
                       ++takenCount;
                     }),
                 std::runtime_error);
    EXPECT_LE(takenCount.load(), failing);
  }
}

}  // namespace
}  // namespace lmk
