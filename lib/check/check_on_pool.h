// The structure check of lmk/structure_check.h with a pool's threads: one
// reads the records in turn, in batches, while another applies the rules to
// the batches read before, in file order. The faults, their order, the limit
// and the error are those of the check on one thread.
#ifndef LMK_LIB_CHECK_CHECK_ON_POOL_H_
#define LMK_LIB_CHECK_CHECK_ON_POOL_H_

#include <cstddef>

#include "lib/parallel/worker_pool.h"
#include "lmk/byte_source.h"
#include "lmk/structure_check.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// As CheckOverlay(source, level, maxFaults); a file of a few megabytes or
// less, or a pool of one thread, is checked on the calling thread alone.
// The source is read by two threads in turn, never at once.
[[nodiscard]] CheckReport CheckOverlay(ByteSource* source, CheckLevel level, std::size_t maxFaults,
                                       WorkerPool& pool);

LMK_END_NAMESPACE

#endif  // LMK_LIB_CHECK_CHECK_ON_POOL_H_
