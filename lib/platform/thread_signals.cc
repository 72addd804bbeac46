/*
 * Outside Windows, blocks the calling thread's signals on construction and restores the earlier
 * mask on destruction; both must run on one thread, as pthread_sigmask changes only its caller's
 * mask.
 */
#include "lib/platform/thread_signals.h"

#if defined(_WIN32)

namespace lmk {

ThreadSignalsBlocked::ThreadSignalsBlocked() : saved_() {}
ThreadSignalsBlocked::~ThreadSignalsBlocked() = default;

}  // namespace lmk

#else

#include <pthread.h>
#include <signal.h>

#include <cstring>

namespace lmk {

// saved_ has 128 bytes, and the copies below are unchecked.
static_assert(sizeof(sigset_t) <= 128, "a signal mask fits the saved room");

ThreadSignalsBlocked::ThreadSignalsBlocked() : saved_() {
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &old);
  std::memcpy(saved_, &old, sizeof(old));
}

ThreadSignalsBlocked::~ThreadSignalsBlocked() {
  sigset_t old;
  std::memcpy(&old, saved_, sizeof(old));
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace lmk

#endif
