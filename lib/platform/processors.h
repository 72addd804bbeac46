// How many processors this process may run on.
#ifndef LMK_LIB_PLATFORM_PROCESSORS_H_
#define LMK_LIB_PLATFORM_PROCESSORS_H_

namespace lmk {

// The processors of the process's affinity mask, so that a run confined to
// some of them (taskset, start /affinity, a container's CPU set) sizes its
// work for those; at least 1.
int UsableProcessorCount();

}  // namespace lmk

#endif  // LMK_LIB_PLATFORM_PROCESSORS_H_
