// A small reserve of memory kept for the moment an allocation fails: freed
// then, it lets the failure travel as std::bad_alloc to the code that reports
// it, even when memory is so short that the runtime could not make the
// exception itself (which would end the program with nothing said).
#ifndef LMK_LIB_ALLOCATION_RESERVE_H_
#define LMK_LIB_ALLOCATION_RESERVE_H_

namespace lmk {

// Takes the reserve and installs the handler; false when not even the
// reserve can be had.
bool ReserveMemoryForAllocationFailure();

}  // namespace lmk

#endif  // LMK_LIB_ALLOCATION_RESERVE_H_
