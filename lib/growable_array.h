// An array of plain values that grows in place where it can: its storage
// comes from malloc and grows by realloc, which for large blocks moves the
// pages instead of copying them, so that an array of hundreds of megabytes
// grows to its final size without ever being held twice. Only the pages
// written are paid for.
#ifndef LMK_LIB_GROWABLE_ARRAY_H_
#define LMK_LIB_GROWABLE_ARRAY_H_

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "lib/platform/memory_hints.h"

namespace lmk {

template <class T>
class GrowableArray {
  static_assert(std::is_trivially_copyable_v<T>, "values are moved by realloc");

 public:
  GrowableArray() = default;
  ~GrowableArray() { std::free(data_); }
  GrowableArray(const GrowableArray&) = delete;
  GrowableArray& operator=(const GrowableArray&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

  // Room for `n` values in all; throws std::bad_alloc without memory.
  void Reserve(std::size_t n) {
    if (n <= capacity_) return;
    void* grown = std::realloc(data_, n * sizeof(T));
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = n;
    AdviseLargeBuffer(data_, capacity_ * sizeof(T));
  }
  // Room for `n` more, growing by half at least, so that appending stays linear.
  T* Extend(std::size_t n) {
    if (capacity_ - size_ < n) Reserve(std::max(size_ + n, capacity_ + capacity_ / 2 + 1024));
    T* at = data_ + size_;
    size_ += n;
    return at;
  }
  void Append(const T* values, std::size_t n) {
    if (n > 0) std::memcpy(Extend(n), values, n * sizeof(T));
  }
  void PushBack(const T& value) { *Extend(1) = value; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace lmk

#endif  // LMK_LIB_GROWABLE_ARRAY_H_
