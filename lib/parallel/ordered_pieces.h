// Output made in pieces on the worker threads and passed on in piece order:
// a file written this way, or a run of messages printed this way, is the
// same whatever the number of threads.
#ifndef LMK_LIB_ORDERED_PIECES_H_
#define LMK_LIB_ORDERED_PIECES_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

#include "lib/io/byte_builder.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Calls make(i, worker, bytes) for every piece i in [0, count), on the
// pool's threads, with `bytes` empty, and take(i, bytes) with what it made,
// in the order 0, 1, 2 ..., one call at a time. A piece is begun only when
// fewer than about two per thread lie made and not yet taken, so the memory
// held stays bounded. An exception from `make` ends the loop and is thrown
// here; pieces not yet taken are then never taken.
void ForEachInOrder(WorkerPool& pool, std::size_t count,
                    const std::function<void(std::size_t, int, ByteBuilder&)>& make,
                    const std::function<void(std::size_t, const ByteBuilder&)>& take);

// As ForEachInOrder, for input that is read in sequence and whose number of
// pieces shows only at its end: read(i, input) fills the input of piece i,
// for i = 0, 1, 2 ..., one call at a time and in order, until it returns
// false; make(i, worker, input, bytes) then turns that input into the
// piece's bytes, and take(i, bytes) receives them in order.
void ForEachReadInOrder(WorkerPool& pool, const std::function<bool(std::size_t, ByteBuilder&)>& read,
                        const std::function<void(std::size_t, int, ByteBuilder&, ByteBuilder&)>& make,
                        const std::function<void(std::size_t, const ByteBuilder&)>& take);

// Steps of the pieces of a loop that must run in piece order, one at a time,
// while the rest of each piece runs on its own: InTurn(i, step) waits until
// the steps of all pieces before i have run, runs `step`, and lets piece
// i + 1 have its turn. Every piece of the loop takes its turn once, in
// the order the loop hands them out. A step that throws ends the turns:
// every later InTurn throws too, so that no thread waits for a turn that
// never comes.
class PieceTurns {
 public:
  void InTurn(std::size_t i, const std::function<void()>& step);

 private:
  std::mutex mutex_;
  std::condition_variable turned_;
  std::size_t next_ = 0;
  bool failed_ = false;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_ORDERED_PIECES_H_
