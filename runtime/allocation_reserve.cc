#include "runtime/allocation_reserve.h"

#include <cstdlib>
#include <new>

namespace lmk {

namespace {

constexpr std::size_t kReserveSize = 64 << 10;
void* gReserve = nullptr;

// Called by operator new when memory runs out: instead of trying again, the
// reserve goes and the failure is thrown with room to make the exception.
void OnAllocationFailure() {
  std::free(gReserve);
  gReserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

bool ReserveMemoryForAllocationFailure() {
  if (!gReserve) gReserve = std::malloc(kReserveSize);
  if (!gReserve) return false;
  std::set_new_handler(OnAllocationFailure);
  return true;
}

}  // namespace lmk
