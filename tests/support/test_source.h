// A byte source over bytes in memory that counts what it hands out and can
// be made to fail or to behave as a stream, for tests of the readers.
#ifndef LMK_TESTS_TEST_SOURCE_H_
#define LMK_TESTS_TEST_SOURCE_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lmk/byte_source.h"

namespace lmk::test {

class TestSource final : public ByteSource {
 public:
  enum class Kind {
    kFile,    // reads anywhere; its size is known
    kStream,  // a pipe: no size, rising offsets only, a skip reads what it passes
  };

  // Reads that reach the bytes from `failAt` on fail (never when negative).
  explicit TestSource(std::string bytes, std::int64_t failAt = -1, Kind kind = Kind::kFile)
      : bytes_(std::move(bytes)), failAt_(failAt), stream_(kind == Kind::kStream) {}

  Result<std::size_t> ReadAt(std::uint64_t offset, void* data, std::size_t n) override {
    reads_.push_back({offset, n});
    if (stream_) {
      if (offset < position_) return Error{ErrorKind::kSeek, static_cast<std::int64_t>(offset), "behind the stream"};
      // What a skip passes over is read too.
      std::uint64_t skipped = offset > bytes_.size() ? bytes_.size() - position_ : offset - position_;
      if (Fails(position_, skipped)) return Failure();
      delivered_ += static_cast<std::int64_t>(skipped);
      position_ += skipped;
    }
    if (offset >= bytes_.size()) return std::size_t{0};
    std::size_t take = bytes_.size() - static_cast<std::size_t>(offset);
    if (take > n) take = n;
    if (Fails(offset, take)) return Failure();
    if (take > 0) std::memcpy(data, bytes_.data() + offset, take);
    delivered_ += static_cast<std::int64_t>(take);
    if (stream_) position_ = offset + take;
    return take;
  }
  std::int64_t Size() const override { return stream_ ? -1 : static_cast<std::int64_t>(bytes_.size()); }
  std::size_t readAhead() const override { return readAhead_; }
  // What readAhead() says; a file's 4096 unless set.
  void SetReadAhead(std::size_t n) { readAhead_ = n; }

  // Bytes handed out, a stream's skipped ones included.
  std::int64_t delivered() const { return delivered_; }
  struct Read {
    std::uint64_t offset;
    std::size_t n;
  };
  const std::vector<Read>& reads() const { return reads_; }

 private:
  bool Fails(std::uint64_t offset, std::uint64_t n) const {
    return failAt_ >= 0 && n > 0 && offset + n > static_cast<std::uint64_t>(failAt_);
  }
  Error Failure() const { return Error{ErrorKind::kRead, failAt_, "the test source fails here"}; }

  std::string bytes_;
  std::int64_t failAt_;
  bool stream_;
  std::size_t readAhead_ = 4096;
  std::uint64_t position_ = 0;  // a stream's
  std::int64_t delivered_ = 0;
  std::vector<Read> reads_;
};

}  // namespace lmk::test

#endif  // LMK_TESTS_TEST_SOURCE_H_
