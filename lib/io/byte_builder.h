// A growable byte buffer written through raw pointers: room is asked for
// first, then filled, without the zero fill of a std::vector. Its storage is
// kept by Clear(), so a buffer reused for piece after piece is sized once.
#ifndef LMK_LIB_BYTE_BUILDER_H_
#define LMK_LIB_BYTE_BUILDER_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// The cache line of the processors the programs run on. Objects that
// threads write side by side (one builder per worker in a vector) start on
// lines of their own, so that a thread's writes to its size field never
// evict a neighbour's.
constexpr std::size_t kCacheLineBytes = 64;

class alignas(kCacheLineBytes) ByteBuilder {
 public:
  // Room for `n` more bytes at the returned position; Advance(n) keeps them.
  unsigned char* Reserve(std::size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    return bytes_.get() + size_;
  }
  void Advance(std::size_t n) { size_ += n; }
  void Append(const void* data, std::size_t n) {
    if (n == 0) return;  // an empty buffer has no storage to copy to
    std::memcpy(Reserve(n), data, n);
    size_ += n;
  }
  void Clear() { size_ = 0; }
  void Truncate(std::size_t size) { size_ = size; }

  unsigned char* at(std::size_t offset) { return bytes_.get() + offset; }
  const unsigned char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  // The bytes that fit after the end without a new allocation.
  std::size_t room() const { return capacity_ - size_; }

 private:
  void Grow(std::size_t n) {
    std::size_t capacity = capacity_ < 4096 ? 4096 : capacity_ * 2;
    while (capacity - size_ < n) capacity *= 2;
    auto bytes = std::unique_ptr<unsigned char[]>(new unsigned char[capacity]);
    if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }

  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_BYTE_BUILDER_H_
