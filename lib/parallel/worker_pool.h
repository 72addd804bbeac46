// A fixed set of threads that share out the iterations of a loop. The stages
// of a build and of a dump split their work into independent pieces whose
// results are joined in a fixed order, so the output never depends on the
// number of threads or on which thread ran what.
//
// A pool belongs to whoever made it: a build, a dump, a program's run. The
// library keeps none of its own, so that builds on different threads share
// nothing.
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
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// The most threads a pool runs, the caller included.
constexpr int kMostThreads = 256;

// The number of threads a request for `threads` gets: 0 asks for one per
// processor the process may use; below 0 counts as 1; at most kMostThreads.
int PoolThreadsFor(int threads);

class WorkerPool {
 public:
  // PoolThreadsFor(threads) in all, the calling thread included. The others
  // start with the first loop that has work for them, so a pool that only
  // ever runs loops of one iteration (or has one thread) starts none.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The threads the loops use, the caller included. It never grows: when
  // the system gives fewer threads than asked for, the pool makes do with
  // those it got, and `worker` below always stays under any value this
  // returned before.
  int threads() const { return threads_; }

  // Calls task(i, worker) for every i in [0, count) and returns when all
  // calls are done. Iterations are handed out in rising order to whichever
  // thread is free, the caller included; `worker` (0 to threads() - 1) names
  // the thread, for scratch space of its own. The first exception a task
  // throws is thrown here once the running calls have ended; iterations not
  // yet started are then left out. A call from inside a task (of this pool
  // or another) runs its loop on the calling thread alone.
  //
  // One loop at a time: a pool is used by one thread (and the tasks it
  // runs), never by two threads at once.
  void ForEach(std::size_t count, const std::function<void(std::size_t, int)>& task);

 private:
  void Start();
  void WorkerLoop(int worker);
  void RunIterations(int worker);

  int threads_;
  bool started_ = false;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // The loop in progress, guarded by mutex_.
  const std::function<void(std::size_t, int)>* task_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t generation_ = 0;
  int busy_ = 0;
  std::exception_ptr failure_;
  bool stopping_ = false;
};

// The threads for a file of `length` bytes (-1 or 0 when it tells none, as
// a pipe) read in pieces of `pieceBytes`: for a file of one piece the
// calling thread alone, since waking the other threads would cost more than
// they could take off it; else all of the caller's pool.
class FileWorkers {
 public:
  FileWorkers(WorkerPool& pool, std::int64_t length, std::size_t pieceBytes);
  FileWorkers(const FileWorkers&) = delete;
  FileWorkers& operator=(const FileWorkers&) = delete;

  WorkerPool& pool() { return *chosen_; }

 private:
  WorkerPool alone_{1};
  WorkerPool* chosen_;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_WORKER_POOL_H_
