// A fixed set of threads that share out the iterations of a loop. The stages
// of a build and of a dump split their work into independent pieces whose
// results are joined in a fixed order, so the output never depends on the
// number of threads or on which thread ran what.
#ifndef LMK_LIB_WORKER_POOL_H_
#define LMK_LIB_WORKER_POOL_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lmk {

class WorkerPool {
 public:
  // `threads` in all, the calling thread included; at least 1.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls task(i, worker) for every i in [0, count) and returns when all
  // calls are done. Iterations are handed out in rising order to whichever
  // thread is free, the caller included; `worker` (0 to threads() - 1) names
  // the thread, for scratch space of its own. The first exception a task
  // throws is thrown here once the running calls have ended; iterations not
  // yet started are then left out. A call from inside a task runs its loop
  // on the calling thread alone.
  void ForEach(std::size_t count, const std::function<void(std::size_t, int)>& task);

 private:
  void WorkerLoop(int worker);
  void RunIterations(int worker);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // The loop in progress, guarded by mutex_ except for `next_`.
  const std::function<void(std::size_t, int)>* task_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t generation_ = 0;
  int busy_ = 0;
  std::exception_ptr failure_;
  bool stopping_ = false;
};

// The number of threads a run uses: LMK_THREADS when it holds a whole number
// of at least 1, otherwise one per processor the process may use.
int ConfiguredThreadCount();

// The pool of this process, made on first use with ConfiguredThreadCount()
// threads; it lives until the process ends.
WorkerPool& Workers();

// The pool for a file of `length` bytes (-1 or 0 when it tells none, as a
// pipe) read in pieces of `pieceBytes`: for a file of one piece a pool of
// the calling thread alone, since waking the other threads would cost more
// than they could take off it; else Workers().
WorkerPool& WorkersForFile(std::int64_t length, std::size_t pieceBytes);

// Makes Workers() return `pool` until it is called again with nullptr, so
// that a test can run the same work on different numbers of threads.
void UseWorkersForTesting(WorkerPool* pool);

}  // namespace lmk

#endif  // LMK_LIB_WORKER_POOL_H_
