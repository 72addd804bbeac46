// A byte buffer that grows by realloc and reports a shortage instead of
// throwing. In WebAssembly, with exceptions on, every call that may throw
// goes out through JavaScript; appending a million points' strings to
// std::string and std::vector that way costs more than reading them.
#ifndef LMK_WEB_MODULE_GROWING_BUFFER_H_
#define LMK_WEB_MODULE_GROWING_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lmk::web {

class GrowingBuffer {
 public:
  GrowingBuffer() = default;
  GrowingBuffer(const GrowingBuffer&) = delete;
  GrowingBuffer& operator=(const GrowingBuffer&) = delete;
  ~GrowingBuffer() { std::free(data_); }

  // False when memory ran out; the buffer is then left as it was.
  bool Append(const void* bytes, std::size_t n) noexcept {
    if (n > capacity_ - size_) {
      std::size_t capacity = capacity_ ? capacity_ : 1 << 16;
      while (capacity - size_ < n) {
        if (capacity > SIZE_MAX / 2) return false;
        capacity *= 2;
      }
      void* grown = std::realloc(data_, capacity);
      if (!grown) return false;
      data_ = static_cast<char*>(grown);
      capacity_ = capacity;
    }
    if (n > 0) std::memcpy(data_ + size_, bytes, n);
    size_ += n;
    return true;
  }

  // Room for `n` bytes in all, taken now so that appending up to there
  // copies nothing; a shortage is left for Append to meet.
  void Reserve(std::size_t n) noexcept {
    if (n <= capacity_) return;
    void* grown = std::realloc(data_, n);
    if (!grown) return;
    data_ = static_cast<char*>(grown);
    capacity_ = n;
  }

  void Clear() noexcept {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace lmk::web

#endif  // LMK_WEB_MODULE_GROWING_BUFFER_H_
