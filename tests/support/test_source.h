// A byte source over bytes in memory that counts what it hands out and can
// be made to fail, for tests of the readers.
#ifndef LMK_TESTS_TEST_SOURCE_H_
#define LMK_TESTS_TEST_SOURCE_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "lmk/byte_source.h"

namespace lmk::test {

class TestSource final : public ByteSource {
 public:
  // Reads of the bytes from `failAt` on fail (never when negative).
  explicit TestSource(std::string bytes, std::int64_t failAt = -1)
      : bytes_(std::move(bytes)), failAt_(failAt) {}

  std::size_t Read(void* data, std::size_t n) override {
    std::size_t end = bytes_.size();
    if (failAt_ >= 0 && static_cast<std::size_t>(failAt_) < end)
      end = static_cast<std::size_t>(failAt_);
    std::size_t take = position_ < end ? end - position_ : 0;
    if (take > n) take = n;
    if (take > 0) std::memcpy(data, bytes_.data() + position_, take);
    position_ += take;
    delivered_ += static_cast<std::int64_t>(take);
    if (take < n && end < bytes_.size()) failed_ = true;
    return take;
  }
  bool Seek(std::uint64_t offset) override {
    ++seeks_;
    position_ = offset < bytes_.size() ? static_cast<std::size_t>(offset) : bytes_.size();
    return true;
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  bool readError() const override { return failed_; }

  std::int64_t delivered() const { return delivered_; }
  int seeks() const { return seeks_; }

 private:
  std::string bytes_;
  std::int64_t failAt_;
  std::size_t position_ = 0;
  std::int64_t delivered_ = 0;
  int seeks_ = 0;
  bool failed_ = false;
};

}  // namespace lmk::test

#endif  // LMK_TESTS_TEST_SOURCE_H_
