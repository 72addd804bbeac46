// The number of threads a run of one of the programs uses, as its user sets
// it: the library reads no setting of its own, each program makes one pool
// of this size for its run and hands it down.
#ifndef LMK_RUNTIME_THREAD_SETTING_H_
#define LMK_RUNTIME_THREAD_SETTING_H_

namespace lmk {

// LMK_THREADS when it holds a whole number of at least 1 (256 at most, as a
// pool takes no more); otherwise 0, which a WorkerPool takes for one thread
// per processor the process may use.
int ThreadSetting();

}  // namespace lmk

#endif  // LMK_RUNTIME_THREAD_SETTING_H_
