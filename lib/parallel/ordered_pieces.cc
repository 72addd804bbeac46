#include "lib/parallel/ordered_pieces.h"

#include <stdexcept>
#include <vector>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

// The pieces between made and taken: a ring of output buffers, and the
// piece that is to be taken next. Whichever thread finishes that piece takes
// it and every later one that is ready.
class PieceRing {
 public:
  PieceRing(const WorkerPool& pool, const std::function<void(std::size_t, const ByteBuilder&)>& take)
      : window_(static_cast<std::size_t>(pool.threads()) * 2 + 1), slots_(window_), made_(window_, 0),
        take_(take), room_(window_) {}

  // Waits until piece i may be made; false when the loop has failed. Each
  // piece waits on the signal of its own slot: a piece taken wakes the one
  // piece that may now begin, not every thread that waits. (Fewer threads
  // than slots wait at a time, so no two of them share a slot.)
  bool WaitForRoom(std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_[i % window_].wait(lock, [&] { return failed_ || i < next_ + window_; });
    return !failed_;
  }
  ByteBuilder& Output(std::size_t i) { return slots_[i % window_]; }

  void Made(std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    made_[i % window_] = 1;
    if (taking_) return;  // that thread takes this piece too when its turn comes
    taking_ = true;
    while (!failed_ && made_[next_ % window_]) {
      std::size_t piece = next_;
      lock.unlock();
      take_(piece, slots_[piece % window_]);
      lock.lock();
      made_[piece % window_] = 0;
      ++next_;
      room_[(next_ + window_ - 1) % window_].notify_one();
    }
    taking_ = false;
  }

  void Fail() {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
    for (std::condition_variable& room : room_) room.notify_all();
  }

 private:
  std::size_t window_;
  std::vector<ByteBuilder> slots_;
  std::vector<char> made_;
  const std::function<void(std::size_t, const ByteBuilder&)>& take_;
  std::mutex mutex_;
  std::vector<std::condition_variable> room_;  // per slot: the piece waiting for it may begin
  std::size_t next_ = 0;
  bool taking_ = false;
  bool failed_ = false;
};

}  // namespace

void ForEachInOrder(WorkerPool& pool, std::size_t count,
                    const std::function<void(std::size_t, int, ByteBuilder&)>& make,
                    const std::function<void(std::size_t, const ByteBuilder&)>& take) {
  PieceRing ring(pool, take);
  pool.ForEach(count, [&](std::size_t i, int worker) {
    if (!ring.WaitForRoom(i)) return;
    try {
      ByteBuilder& out = ring.Output(i);
      out.Clear();
      make(i, worker, out);
    } catch (...) {
      ring.Fail();
      throw;
    }
    ring.Made(i);
  });
}

void ForEachReadInOrder(WorkerPool& pool, const std::function<bool(std::size_t, ByteBuilder&)>& read,
                        const std::function<void(std::size_t, int, ByteBuilder&, ByteBuilder&)>& make,
                        const std::function<void(std::size_t, const ByteBuilder&)>& take) {
  PieceRing ring(pool, take);
  std::vector<ByteBuilder> inputs(static_cast<std::size_t>(pool.threads()));
  std::mutex reading;
  std::size_t nextRead = 0;
  bool ended = false;
  // Every thread takes pieces until the input ends; the reads happen in
  // piece order because each one is made under the lock that numbers it.
  pool.ForEach(static_cast<std::size_t>(pool.threads()), [&](std::size_t, int worker) {
    ByteBuilder& input = inputs[static_cast<std::size_t>(worker)];
    for (;;) {
      std::size_t i;
      try {
        std::lock_guard<std::mutex> lock(reading);
        if (ended) return;
        i = nextRead;
        input.Clear();
        if (!read(i, input)) {
          ended = true;
          return;
        }
        ++nextRead;
      } catch (...) {
        ended = true;
        ring.Fail();
        throw;
      }
      if (!ring.WaitForRoom(i)) return;
      try {
        ByteBuilder& out = ring.Output(i);
        out.Clear();
        make(i, worker, input, out);
      } catch (...) {
        {
          std::lock_guard<std::mutex> lock(reading);
          ended = true;
        }
        ring.Fail();
        throw;
      }
      ring.Made(i);
    }
  });
}

void PieceTurns::InTurn(std::size_t i, const std::function<void()>& step) {
  std::unique_lock<std::mutex> lock(mutex_);
  turned_.wait(lock, [&] { return failed_ || next_ == i; });
  if (failed_) throw std::runtime_error("an earlier piece failed");
  try {
    step();
  } catch (...) {
    failed_ = true;
    turned_.notify_all();
    throw;
  }
  ++next_;
  turned_.notify_all();
}

LMK_END_NAMESPACE
