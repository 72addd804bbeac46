/*
 * Makes pieces in parallel into a ring of reused buffers, and whichever thread finds nobody taking
 * drains the ready ones in order; one mutex guards the flags and next, while make and take run
 * outside it.
 */
#include "lib/ordered_pieces.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace lmk {

void ForEachInOrder(WorkerPool& pool, std::size_t count,
                    const std::function<void(std::size_t, int, ByteBuilder&)>& make,
                    const std::function<void(std::size_t, const ByteBuilder&)>& take) {
  // With 4 threads there are 9 slots, so piece 9 reuses slot 0 and waits until piece 0 is taken.
  std::size_t window = static_cast<std::size_t>(pool.threads()) * 2 + 1;
  std::vector<ByteBuilder> slots(window);
  std::vector<char> made(window, 0);
  std::mutex mutex;
  std::condition_variable moved;
  std::size_t next = 0;     // the piece to be taken next
  bool taking = false;      // a thread is taking pieces
  bool failed = false;

  pool.ForEach(count, [&](std::size_t i, int worker) {
    std::size_t slot = i % window;
    {
      std::unique_lock<std::mutex> lock(mutex);
      moved.wait(lock, [&] { return failed || i < next + window; });
      if (failed) return;
    }
    try {
      slots[slot].Clear();
      make(i, worker, slots[slot]);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      failed = true;
      moved.notify_all();
      throw;
    }
    std::unique_lock<std::mutex> lock(mutex);
    made[slot] = 1;
    if (taking) return;  // that thread takes this piece too when its turn comes
    taking = true;
    while (!failed && next < count && made[next % window]) {
      std::size_t piece = next;
      lock.unlock();
      take(piece, slots[piece % window]);
      lock.lock();
      // Cleared under the same lock that moves next: left set, it would make piece + window count
      // as made too early.
      made[piece % window] = 0;
      ++next;
      moved.notify_all();
    }
    taking = false;
  });
}

}  // namespace lmk
