#include "lib/parallel/worker_pool.h"

#include <cstdlib>

#include "lib/platform/thread_signals.h"
#include "lib/platform/processors.h"

namespace lmk {

namespace {

// Set on the pool's threads and on a caller while its loop runs: a nested
// loop then runs inline instead of waiting for threads that are all busy.
thread_local bool insideLoop = false;

constexpr int kMaxThreads = 256;

}  // namespace

WorkerPool::WorkerPool(int threads) {
  if (threads < 1) threads = 1;
  if (threads > kMaxThreads) threads = kMaxThreads;
  // The threads start with every signal blocked and keep it so.
  ThreadSignalsBlocked blocked;
  try {
    workers_.reserve(static_cast<std::size_t>(threads - 1));  // no move of a running thread
  } catch (...) {
    return;
  }
  for (int w = 1; w < threads; ++w) {
    // Without room for another thread (its stack, under a memory limit) the
    // pool makes do with those it has.
    try {
      workers_.emplace_back([this, w] { WorkerLoop(w); });
    } catch (...) {
      break;
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::RunIterations(int worker) {
  for (;;) {
    std::size_t i;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ >= count_) return;
      i = next_++;
    }
    try {
      (*task_)(i, worker);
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
  if (workers_.empty() || count == 1 || insideLoop) {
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

int ConfiguredThreadCount() {
  if (const char* text = std::getenv("LMK_THREADS")) {
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && n >= 1) return n > kMaxThreads ? kMaxThreads : static_cast<int>(n);
  }
  return UsableProcessorCount();
}

namespace {
WorkerPool* chosenPool = nullptr;
}  // namespace

WorkerPool& Workers() {
  if (chosenPool) return *chosenPool;
  // Never destroyed: threads still waiting at exit need no joining.
  static WorkerPool* pool = new WorkerPool(ConfiguredThreadCount());
  return *pool;
}

WorkerPool& WorkersForFile(std::int64_t length, std::size_t pieceBytes) {
  static WorkerPool* callingThreadAlone = new WorkerPool(1);
  bool onePiece = length > 0 && static_cast<std::uint64_t>(length) <= pieceBytes;
  return onePiece ? *callingThreadAlone : Workers();
}

void UseWorkersForTesting(WorkerPool* pool) { chosenPool = pool; }

}  // namespace lmk
