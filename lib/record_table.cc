/*
 * Loads length-prefixed points into two stores, fixed-size entries and one run of zero-terminated
 * strings, and answers rectangle queries over them. Load reads the entries in file order and then
 * builds index_, a list of entry numbers sorted by x. The queries bisect that list to get a range
 * of x and test y point by point, so they need a finished index. ArrangeInIndexOrder may follow
 * Load to lay both stores out in index order, which renumbers the entries.
 */
#include "lib/record_table.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "lib/longitude_index.h"
#include "lib/byte_order.h"
#include "lmk/lmk_record.h"
#include "lib/platform/memory_hints.h"

namespace lmk {

bool IsValidRecordType(std::uint8_t recordType) { return recordType <= 3; }

// A negative count is taken as zero, so Load then reads no entry and builds an empty index.
RecordTable::RecordTable(std::uint8_t recordType, const BoundingBox& box, std::int32_t count)
    : recordType_(recordType), box_(box), expected_(count < 0 ? 0 : count) {}

// Entries and strings are appended and nothing is cleared, so a table is loaded once. After an
// error the entries read so far remain without an index, and the table must not be queried.
Error RecordTable::Load(ByteSource* file) {
  entries_.reserve(static_cast<std::size_t>(expected_));
  // The hint comes before the first write, and the loop below adds no more than the reserved
  // number of entries, so the advised buffer does not move.
  AdviseLargeBuffer(entries_.data(), entries_.capacity() * sizeof(PointEntry));
  std::int64_t length = file->Size();
  if (length > 0) {
    // Room for every string byte the file can hold, so the store grows once.
    std::int64_t stringBytes = length - 20 - 12 * static_cast<std::int64_t>(expected_);
    if (stringBytes > 0) {
      // The extra 3 bytes per entry make room for the zero bytes that ReadEntry adds, up to one
      // for each of three strings. For 10 entries in 1000 bytes this reserves 860 + 30 = 890.
      strings_.reserve(static_cast<std::size_t>(stringBytes) + 3 * static_cast<std::size_t>(expected_));
      AdviseLargeBuffer(strings_.data(), strings_.capacity());
    }
  }
  // Kept in step with the file by ReadEntry, and used only to give errors the offset of the entry
  // that failed.
  readPosition_ = 0;
  if (!file->Seek(0)) return {ErrorKind::kSeek, 0, "cannot move to the first entry"};
  for (std::int32_t i = 0; i < expected_; ++i) {
    PointEntry entry;
    if (Error e = ReadEntry(file, &entry)) return e;
    entries_.push_back(entry);
  }
  try {
    BuildIndex();
  } catch (const std::bad_alloc&) {
    return {ErrorKind::kOutOfMemory, 0, "cannot create the longitude index"};
  }
  return {};
}

Error RecordTable::ReadEntry(ByteSource* file, PointEntry* entry) {
  const std::int64_t at = static_cast<std::int64_t>(readPosition_);
  unsigned char sizeField[4];
  if (file->Read(sizeField, 4) != 4) return {ErrorKind::kRead, at, "cannot read an entry"};
  std::int32_t size = ReadLe32(sizeField);
  // Has to come before the read, since the buffer below holds just kMaxEntrySize bytes.
  if (size > kMaxEntrySize) {
    return {ErrorKind::kPointTooLong, at, "entry of " + std::to_string(size) + " bytes"};
  }
  unsigned char buffer[kMaxEntrySize];
  // A zero or negative size means an entry without bytes: both coordinates become 0 and its
  // strings are empty.
  std::size_t length = size > 0 ? static_cast<std::size_t>(size) : 0;
  if (file->Read(buffer, length) != length) return {ErrorKind::kRead, at, "cannot read an entry"};
  // An entry too short for its coordinates reads the missing bytes as zero.
  if (length < 8) std::memset(buffer + length, 0, 8 - length);
  readPosition_ += 4 + length;
  entry->x = ReadLe32(buffer);
  entry->y = ReadLe32(buffer + 4);

  const char* text = reinterpret_cast<const char*>(buffer) + 8;
  // Never before the end of the coordinates, so a short entry leaves an empty range for the
  // strings.
  const char* end = reinterpret_cast<const char*>(buffer) + (length > 8 ? length : 8);
  // Copies one string and returns its length with the zero byte. A string that lacks its zero runs
  // to the entry's end and leaves *p one past it, which the next call clamps to an empty string.
  // For type 3, the bytes "ab", zero, "cd" give "ab", "cd" and "", so the record size is 13 + 3 +
  // 3 + 1 = 20.
  auto take = [&](const char** p) {
    const char* start = *p < end ? *p : end;
    const char* zero = static_cast<const char*>(std::memchr(start, 0, static_cast<std::size_t>(end - start)));
    std::size_t n = zero ? static_cast<std::size_t>(zero - start) : static_cast<std::size_t>(end - start);
    *p = start + n + 1;
    strings_.insert(strings_.end(), start, start + n);
    strings_.push_back('\0');
    return static_cast<std::int32_t>(n + 1);
  };
  // Must be taken before the first string is appended, as it marks where this entry's strings
  // begin.
  std::uint64_t offset = strings_.size();
  std::int32_t recordSize = kLmkPointFixedSize + take(&text);
  if (recordType_ == kLmkExtendedPoint) {
    recordSize += take(&text);
    recordSize += take(&text);
  }
  // The size has to stay below 65536, or it would run into the offset's bits. Offset 100 and size
  // 20 pack to 100 * 65536 + 20 = 6553620.
  entry->packed = offset << 16 | static_cast<std::uint64_t>(recordSize);
  return {};
}

void RecordTable::BuildIndex() {
  std::vector<std::int32_t> keys;
  keys.reserve(entries_.size());
  for (const PointEntry& entry : entries_) keys.push_back(entry.x);
  index_ = OrderByLongitudeInsertion(keys);
}

void RecordTable::ArrangeInIndexOrder() {
  std::size_t n = entries_.size();
  std::vector<PointEntry> arranged;
  arranged.reserve(n);
  AdviseLargeBuffer(arranged.data(), n * sizeof(PointEntry));
  arranged.resize(n);
  std::vector<char> strings;
  strings.reserve(strings_.size());
  AdviseLargeBuffer(strings.data(), strings_.size());
  strings.resize(strings_.size());
  char* out = strings.data();
  constexpr std::size_t kAhead = 32;
  for (std::size_t p = 0; p < n; ++p) {
    if (p + kAhead < n) Prefetch(&entries_[static_cast<std::size_t>(index_[p + kAhead])]);
    if (p + kAhead / 2 < n) {
      // The string offset is read from the entry itself, so strings are fetched 16 steps ahead,
      // when their entry was already requested 16 steps before.
      Prefetch(strings_.data() + entries_[static_cast<std::size_t>(index_[p + kAhead / 2])].stringOffset());
    }
    const PointEntry& entry = entries_[static_cast<std::size_t>(index_[p])];
    // What remains after the 13 fixed bytes is the strings with their zero bytes, so one copy
    // moves them all.
    std::size_t length = static_cast<std::size_t>(entry.size() - kLmkPointFixedSize);
    std::uint64_t offset = static_cast<std::uint64_t>(out - strings.data());
    std::memcpy(out, strings_.data() + entry.stringOffset(), length);
    out += length;
    arranged[p] = {entry.x, entry.y, offset << 16 | static_cast<std::uint64_t>(entry.size())};
  }
  entries_.swap(arranged);
  strings_.swap(strings);
  // Entry p now stands at position p, so entry numbers collected before this call no longer fit.
  for (std::size_t p = 0; p < n; ++p) index_[p] = static_cast<std::int32_t>(p);
}

void RecordTable::BuildIndexByInsertion() {
  std::int32_t n = count();
  index_.assign(static_cast<std::size_t>(n), 0);
  for (std::int32_t i = 0; i < n; ++i) {
    // Only the first i positions are filled and sorted so far. For x values 5, 3, 5 the index
    // grows as [0], [1, 0], [1, 2, 0]: the second 5 lands before the first, because the bisection
    // stops at an equal key.
    std::int32_t p = FindInsertPosition(i, entries_[static_cast<std::size_t>(i)].x);
    // Copies from the back because the two ranges overlap by all but one place.
    std::copy_backward(index_.begin() + p, index_.begin() + i, index_.begin() + i + 1);
    index_[p] = i;
  }
}

std::int32_t RecordTable::FindInsertPosition(std::int32_t n, std::int32_t key) const {
  std::int32_t lo = 0, hi = n;
  while (lo != hi) {
    std::int32_t mid = lo + (hi - lo) / 2;
    std::int32_t v = entries_[static_cast<std::size_t>(index_[mid])].x;
    if (key < v) {
      hi = mid;
    } else if (key > v) {
      lo = mid + 1;
    } else {
      // With duplicates this is whichever equal entry the bisection meets, not always the first;
      // LowerPosition corrects for that.
      return mid;
    }
  }
  return lo;
}

// Steps back from the hit over equal keys. For x values 3, 5, 5, 5, 9 and key 5 the bisection hits
// position 2 and the result is 1; key 6 gives 4.
std::int32_t RecordTable::LowerPosition(std::int32_t key) const {
  std::int32_t n = count();
  std::int32_t p = FindInsertPosition(n, key);
  if (p == n) return n;
  while (p > 0 && entries_[static_cast<std::size_t>(index_[p - 1])].x == key) --p;
  return p;
}

void RecordTable::CollectInRect(const BoundingBox& rect, EntryList* list) const {
  // Both bounds are lower positions, so points on the west edge are in and those on the east edge
  // are out. If west is greater than east the range is empty and nothing is added.
  std::int32_t hi = LowerPosition(rect.east);
  std::int32_t lo = LowerPosition(rect.west);
  for (std::int32_t p = lo; p < hi; ++p) {
    std::int32_t e = index_[p];
    const PointEntry& point = entries_[static_cast<std::size_t>(e)];
    if (rect.south <= point.y && point.y < rect.north) {
      list->Append(e);
      list->total += point.size();
    }
  }
}

std::string_view RecordTable::Name(std::int32_t i) const { return RecordStrings(i); }

std::string_view RecordTable::SecondString(std::int32_t i) const {
  if (recordType_ != kLmkExtendedPoint) return {};
  std::string_view name = Name(i);
  // The view's length comes from scanning to the zero byte, so this relies on ReadEntry having
  // ended each string with one.
  return name.data() + name.size() + 1;
}

std::string_view RecordTable::ThirdString(std::int32_t i) const {
  if (recordType_ != kLmkExtendedPoint) return {};
  std::string_view second = SecondString(i);
  return second.data() + second.size() + 1;
}

}  // namespace lmk
