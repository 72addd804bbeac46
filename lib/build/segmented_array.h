// An array of plain values kept in segments of a fixed size: it grows by
// adding segments, so nothing already in it ever moves or is copied, and
// ranges set aside in it can be filled by several threads at once while it
// grows, since the table of segments never moves either.
#ifndef LMK_LIB_SEGMENTED_ARRAY_H_
#define LMK_LIB_SEGMENTED_ARRAY_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "lib/platform/memory_hints.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

template <class T, int kSegmentBits, std::size_t kMaxSegments>
class SegmentedArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "values live in raw storage");

 public:
  static constexpr std::size_t kSegment = std::size_t{1} << kSegmentBits;

  // Only the first used_ of the table are ever read.
  SegmentedArray() : segments_(std::unique_ptr<T*[]>(new T*[kMaxSegments])) {}
  ~SegmentedArray() {
    for (std::size_t s = 0; s < used_; ++s) Release(s);
  }
  SegmentedArray(const SegmentedArray&) = delete;
  SegmentedArray& operator=(const SegmentedArray&) = delete;

  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return segments_[i >> kSegmentBits][i & (kSegment - 1)]; }
  const T& operator[](std::size_t i) const { return segments_[i >> kSegmentBits][i & (kSegment - 1)]; }
  // The start of every segment, for readers that walk it themselves.
  const T* const* segments() const { return segments_.get(); }

  // Sets aside `n` more values (their contents unset) and returns where
  // they start; `whole` keeps them within one segment, skipping the rest of
  // the current one when needed. Throws std::bad_alloc without memory or
  // beyond kMaxSegments segments, std::length_error for a whole range
  // larger than a segment.
  std::size_t Extend(std::size_t n, bool whole = false) {
    if (whole && n > kSegment) throw std::length_error("range larger than a segment");
    std::size_t used = size_ & (kSegment - 1);
    if (whole && n > 0 && used != 0 && used + n > kSegment) size_ += kSegment - used;
    std::size_t at = size_;
    std::size_t end = size_ + n;
    while (used_ * kSegment < end) {
      if (used_ == kMaxSegments) throw std::bad_alloc();
      // Raw storage, not even default-initialized: only what is written is
      // paid for, by the thread that writes it. Segments of large pages
      // come straight from the system, aligned to them.
      if (kOnLargePages) {
        segments_[used_] = static_cast<T*>(AllocateLargePageBlock(kSegmentBytes));
        if (!segments_[used_]) throw std::bad_alloc();
      } else {
        segments_[used_] = static_cast<T*>(::operator new(kSegmentBytes));
      }
      ++used_;
    }
    size_ = end;
    return at;
  }
  void PushBack(const T& value) { (*this)[Extend(1)] = value; }
  // Gives segment `s` back, when nothing in it is read any more; the
  // positions of the others stay as they are. Releasing one twice is
  // harmless.
  void Release(std::size_t s) {
    if (s >= used_ || segments_[s] == nullptr) return;
    if (kOnLargePages) {
      FreeLargePageBlock(segments_[s], kSegmentBytes);
    } else {
      ::operator delete(segments_[s]);
    }
    segments_[s] = nullptr;
  }
  // Copies `n` values to [at, at + n), which is set aside.
  void Write(std::size_t at, const T* values, std::size_t n) {
    while (n > 0) {
      std::size_t room = kSegment - (at & (kSegment - 1));
      std::size_t take = std::min(n, room);
      std::copy(values, values + take, &(*this)[at]);
      at += take;
      values += take;
      n -= take;
    }
  }

 private:
  static constexpr std::size_t kSegmentBytes = kSegment * sizeof(T);
  static constexpr bool kOnLargePages = kSegmentBytes % kLargePageSize == 0;
  std::unique_ptr<T*[]> segments_;
  std::size_t used_ = 0;  // segments made
  std::size_t size_ = 0;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_SEGMENTED_ARRAY_H_
