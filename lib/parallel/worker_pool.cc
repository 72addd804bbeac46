#include "lib/parallel/worker_pool.h"

#include "lib/platform/processors.h"
#include "lib/platform/thread_signals.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

namespace {

// Set on the pools' threads and on a caller while its loop runs: a nested
// loop then runs inline instead of waiting for threads that are all busy.
thread_local bool insideLoop = false;

}  // namespace

int PoolThreadsFor(int threads) {
  if (threads == 0) threads = UsableProcessorCount();
  if (threads < 1) return 1;
  return threads > kMostThreads ? kMostThreads : threads;
}

WorkerPool::WorkerPool(int threads) : threads_(PoolThreadsFor(threads)) {}

WorkerPool::~WorkerPool() {
  if (!started_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::Start() {
  started_ = true;
  // The threads start with every signal blocked and keep it so.
  ThreadSignalsBlocked blocked;
  try {
    workers_.reserve(static_cast<std::size_t>(threads_ - 1));  // no move of a running thread
  } catch (...) {
    threads_ = 1;
    return;
  }
  for (int w = 1; w < threads_; ++w) {
    // Without room for another thread (its stack, under a memory limit) the
    // pool makes do with those it has.
    try {
      workers_.emplace_back([this, w] { WorkerLoop(w); });
    } catch (...) {
      break;
    }
  }
  threads_ = static_cast<int>(workers_.size()) + 1;
}

void WorkerPool::RunIterations(int worker) {
  for (;;) {
    std::size_t i;
    const std::function<void(std::size_t, int)>* task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ >= count_) return;
      i = next_++;
      task = task_;
    }
    try {
      (*task)(i, worker);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      next_ = count_;
    }
  }
}

void WorkerPool::WorkerLoop(int worker) {
  insideLoop = true;
  std::size_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      ++busy_;
    }
    RunIterations(worker);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --busy_;
    }
    done_.notify_all();
  }
}

void WorkerPool::ForEach(std::size_t count, const std::function<void(std::size_t, int)>& task) {
  if (count == 0) return;
  if (threads_ == 1 || count == 1 || insideLoop) {
    for (std::size_t i = 0; i < count; ++i) task(i, 0);
    return;
  }
  if (!started_) Start();
  if (workers_.empty()) {
    for (std::size_t i = 0; i < count; ++i) task(i, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    count_ = count;
    next_ = 0;
    failure_ = nullptr;
    ++generation_;
  }
  wake_.notify_all();
  insideLoop = true;
  RunIterations(0);
  insideLoop = false;
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Every thread that joined this loop has left it; one that wakes late
    // finds no iteration left.
    done_.wait(lock, [&] { return busy_ == 0; });
    task_ = nullptr;
    count_ = 0;
    next_ = 0;
    failure = failure_;
    failure_ = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}

FileWorkers::FileWorkers(WorkerPool& pool, std::int64_t length, std::size_t pieceBytes)
    : chosen_(length > 0 && static_cast<std::uint64_t>(length) <= pieceBytes ? &alone_ : &pool) {}

LMK_END_NAMESPACE
