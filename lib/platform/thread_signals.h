// Threads that the library starts take no signals of the process: a
// program's handler (of an interrupt, say) then always runs on a thread of
// the program's own, never on a worker in the middle of a build.
#ifndef LMK_LIB_PLATFORM_THREAD_SIGNALS_H_
#define LMK_LIB_PLATFORM_THREAD_SIGNALS_H_

namespace lmk {

// While an object lives, the calling thread takes no asynchronous signal;
// a thread started in that time inherits the mask and keeps it for good.
// Nothing to do on Windows, where no signal interrupts a thread.
class ThreadSignalsBlocked {
 public:
  ThreadSignalsBlocked();
  ~ThreadSignalsBlocked();
  ThreadSignalsBlocked(const ThreadSignalsBlocked&) = delete;
  ThreadSignalsBlocked& operator=(const ThreadSignalsBlocked&) = delete;

 private:
  alignas(8) unsigned char saved_[128];  // the caller's signal mask
};

}  // namespace lmk

#endif  // LMK_LIB_PLATFORM_THREAD_SIGNALS_H_
