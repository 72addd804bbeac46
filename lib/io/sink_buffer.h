// A buffer in front of a byte sink: overlays are written field by field, and
// the sink is handed large blocks.
#ifndef LMK_LIB_SINK_BUFFER_H_
#define LMK_LIB_SINK_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/io/byte_buffer.h"
#include "lib/io/byte_order.h"
#include "lmk/byte_sink.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class SinkBuffer {
 public:
  explicit SinkBuffer(ByteSink* sink, std::size_t size = 1 << 20) : sink_(sink), buffer_(size) {}

  void Write(const void* data, std::size_t n) {
    if (n > buffer_.size() - used_) {
      Flush();
      if (n > buffer_.size()) {
        Hand(data, n);
        return;
      }
    }
    std::memcpy(buffer_.data() + used_, data, n);
    used_ += n;
  }
  void WriteByte(unsigned char b) {
    if (used_ == buffer_.size()) Flush();
    buffer_[used_++] = b;
  }
  void WriteLe32(std::int32_t v) {
    unsigned char bytes[4];
    lmk::WriteLe32(bytes, v);
    Write(bytes, 4);
  }

  // Hands the buffered bytes to the sink; false once any hand-over failed.
  bool Flush() {
    if (used_ > 0) Hand(buffer_.data(), used_);
    used_ = 0;
    return !failed_;
  }
  bool failed() const { return failed_; }

 private:
  void Hand(const void* data, std::size_t n) {
    if (!failed_ && sink_->Write(data, n)) failed_ = true;
  }

  ByteSink* sink_;
  ByteBuffer buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_SINK_BUFFER_H_
