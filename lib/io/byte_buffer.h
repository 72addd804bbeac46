// A fixed-size byte buffer that is not cleared when made: a large I/O buffer
// that is never filled costs no memory.
#ifndef LMK_LIB_BYTE_BUFFER_H_
#define LMK_LIB_BYTE_BUFFER_H_

#include <cstddef>
#include <memory>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class ByteBuffer {
 public:
  explicit ByteBuffer(std::size_t size)
      : bytes_(std::unique_ptr<unsigned char[]>(new unsigned char[size])), size_(size) {}
  unsigned char* data() { return bytes_.get(); }
  const unsigned char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  unsigned char& operator[](std::size_t i) { return bytes_[i]; }

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t size_;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_BYTE_BUFFER_H_
