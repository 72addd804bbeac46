/*
 * Holds a category's points as fixed-size entries beside a separate store of their strings, with
 * an index of entry numbers ordered by x. Points come either from a byte source through Load, or
 * from memory through Append, AppendName or SetAside with Fill, after which Finish sets the record
 * type, box and final sizes. An entry packs its string offset above its record size, so moving
 * strings or resizing a record rewrites only that word. The index must be built after the last
 * point, because LowerPosition and CollectInRect bisect it over count() positions.
 */
#include "lib/build/record_table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "lib/build/longitude_index.h"
#include "lib/io/byte_order.h"
#include "lmk/lmk_record.h"
#include "lib/platform/memory_hints.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

bool IsValidRecordType(std::uint8_t recordType) { return recordType <= 3; }

RecordTable::RecordTable(std::uint8_t recordType, const BoundingBox& box, std::int32_t count)
    : recordType_(recordType), box_(box), expected_(count < 0 ? 0 : count) {}

RecordTable::RecordTable() : recordType_(kLmkPoint), expected_(0) {}

// Reads from offset 0 the number of entries given to the constructor and stops at the first
// failure; entries read before it stay in the table.
Error RecordTable::Load(ByteSource* file) {
  readPosition_ = 0;
  for (std::int32_t i = 0; i < expected_; ++i) {
    PointEntry entry;
    if (Error e = ReadEntry(file, &entry)) return e;
    entries_.PushBack(entry);
  }
  return {};
}

Error RecordTable::ReadEntry(ByteSource* file, PointEntry* entry) {
  // Errors carry the offset where the entry begins, even when the failed read is that of its body.
  const std::int64_t at = static_cast<std::int64_t>(readPosition_);
  unsigned char sizeField[4];
  Result<std::size_t> got = file->ReadAt(readPosition_, sizeField, 4);
  if (!got.ok() || *got != 4) return {ErrorKind::kRead, at, "cannot read an entry"};
  std::int32_t size = ReadLe32(sizeField);
  if (size > kMaxEntrySize) {
    return {ErrorKind::kPointTooLong, at, "entry of " + std::to_string(size) + " bytes"};
  }
  unsigned char buffer[kMaxEntrySize];
  // A negative size counts as zero: the entry then has x and y of 0 and empty strings.
  std::size_t length = size > 0 ? static_cast<std::size_t>(size) : 0;
  got = file->ReadAt(readPosition_ + 4, buffer, length);
  if (!got.ok() || *got != length) return {ErrorKind::kRead, at, "cannot read an entry"};
  // An entry too short for its coordinates reads the missing bytes as zero.
  if (length < 8) std::memset(buffer + length, 0, 8 - length);
  readPosition_ += 4 + length;
  entry->x = ReadLe32(buffer);
  entry->y = ReadLe32(buffer + 4);

  const char* text = reinterpret_cast<const char*>(buffer) + 8;
  // The end is never before byte 8, so an entry shorter than its coordinates yields empty strings
  // instead of a negative length.
  const char* end = reinterpret_cast<const char*>(buffer) + (length > 8 ? length : 8);
  // The strings the record keeps, each to its zero byte or the entry's end.
  std::string_view kept[3];
  int strings = recordType_ == kLmkExtendedPoint ? 3 : 1;
  std::size_t total = 0;
  for (int k = 0; k < strings; ++k) {
    // After a string without a zero byte, text lies past the end; clamping it makes the remaining
    // strings empty.
    const char* start = text < end ? text : end;
    const char* zero = static_cast<const char*>(std::memchr(start, 0, static_cast<std::size_t>(end - start)));
    std::size_t n = zero ? static_cast<std::size_t>(zero - start) : static_cast<std::size_t>(end - start);
    kept[k] = std::string_view(start, n);
    text = start + n + 1;
    total += n + 1;
  }
  // The strings of one entry must lie together in one segment, since they are written here, and
  // read later, through a plain pointer.
  std::uint64_t offset = strings_.Extend(total, true);
  char* to = &strings_[offset];
  for (int k = 0; k < strings; ++k) {
    std::memcpy(to, kept[k].data(), kept[k].size());
    to[kept[k].size()] = '\0';
    to += kept[k].size() + 1;
  }
  std::int32_t recordSize = kLmkPointFixedSize + static_cast<std::int32_t>(total);
  // The size takes the low 16 bits and the offset the rest. A plain entry "a" has 2 string bytes
  // and size 15; at offset 2 it packs to 2 * 65536 + 15 = 131087.
  entry->packed = offset << 16 | static_cast<std::uint64_t>(recordSize);
  return {};
}

// The offset is relative to `strings`, not to the table; Fill rebases it. The size counts the name
// alone although all three strings are stored, so Finish can enlarge it without moving anything.
PointEntry RecordTable::FormEntry(std::int32_t x, std::int32_t y, std::string_view name,
                                  std::string_view second, std::string_view third,
                                  ByteBuilder* strings) {
  std::uint64_t offset = strings->size();
  unsigned char* p = strings->Reserve(name.size() + second.size() + third.size() + 3);
  for (std::string_view s : {name, second, third}) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    p += s.size();
    *p++ = 0;
  }
  strings->Advance(name.size() + second.size() + third.size() + 3);
  std::uint64_t size = kLmkPointFixedSize + name.size() + 1;
  return {x, y, offset << 16 | size};
}

void RecordTable::Append(std::int32_t x, std::int32_t y, std::string_view name, std::string_view second,
                         std::string_view third) {
  std::size_t total = name.size() + second.size() + third.size() + 3;
  // The strings go in before the entry: if the entry then finds no memory, some string bytes are
  // unused but no entry lacks its strings.
  std::uint64_t offset = strings_.Extend(total, true);
  char* p = &strings_[offset];
  for (std::string_view s : {name, second, third}) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    p += s.size();
    *p++ = 0;
  }
  std::uint64_t size = kLmkPointFixedSize + name.size() + 1;
  entries_.PushBack({x, y, offset << 16 | size});
}

void RecordTable::AppendName(std::int32_t x, std::int32_t y, std::string_view name) {
  std::uint64_t offset = strings_.Extend(name.size() + 1, true);
  char* p = &strings_[offset];
  if (!name.empty()) std::memcpy(p, name.data(), name.size());
  p[name.size()] = 0;
  std::uint64_t size = kLmkPointFixedSize + name.size() + 1;
  entries_.PushBack({x, y, offset << 16 | size});
}

void RecordTable::WidenNames() {
  const std::size_t n = entries_.size();
  if (widened_ >= n) {
    widened_ = n;
    return;
  }
  // Set once, at the first widening, to the segment where the store ends at that time. Widened
  // strings go there or beyond, so only segments before it hold nothing but old names.
  if (keptSegment_ == SIZE_MAX) keptSegment_ = strings_.size() >> kStringSegmentBits;
  for (std::size_t i = widened_; i < n; ++i) {
    // Every entry from widened_ on is taken to hold a name alone; its size gives the bytes to
    // copy.
    PointEntry e = entries_[i];
    std::uint64_t from = e.stringOffset();
    std::size_t name = static_cast<std::size_t>(e.size() - kLmkPointFixedSize);  // with its zero byte
    std::uint64_t to = strings_.Extend(name + 2, true);
    char* p = &strings_[to];
    std::memcpy(p, &strings_[from], name);
    p[name] = 0;
    p[name + 1] = 0;
    // Only the offset changes. The size stays that of a point record until Finish counts the two
    // added zero bytes.
    entries_[i].packed = to << 16 | (e.packed & 0xFFFF);
    // Advanced after each entry, so when a later Extend throws, the next call neither skips an
    // entry nor widens one twice.
    widened_ = i + 1;
    // Names appended one after another: a segment is done with once the
    // next name to widen lies beyond it.
    std::size_t segment = static_cast<std::size_t>(from >> kStringSegmentBits);
    if (segment < keptSegment_ &&
        (i + 1 == n || entries_[i + 1].stringOffset() >> kStringSegmentBits != segment)) {
      strings_.Release(segment);
    }
  }
}

// Entry numbers are fixed here, so the order in which rooms are filled does not affect the order
// of points.
RecordTable::Room RecordTable::SetAside(std::size_t n, std::size_t bytes) {
  return {entries_.Extend(n), strings_.Extend(bytes, true)};
}

void RecordTable::Fill(const Room& room, const void* entries, std::size_t n, const char* strings,
                       std::size_t bytes) {
  strings_.Write(room.base, strings, bytes);
  const unsigned char* from = static_cast<const unsigned char*>(entries);
  for (std::size_t i = 0; i < n; ++i) {
    PointEntry e;
    // Copied bytewise because the source may be unaligned.
    std::memcpy(&e, from + i * sizeof(PointEntry), sizeof(PointEntry));
    // Adding the shifted base moves the offset and leaves the size alone: offset 4 with base 100
    // becomes 104.
    e.packed += room.base << 16;
    entries_[room.first + i] = e;
  }
}

// Points added by AppendName must have gone through WidenNames before an extended finish, which
// reads three strings from every entry.
void RecordTable::Finish(std::uint8_t recordType, const BoundingBox& box, WorkerPool& pool) {
  recordType_ = recordType;
  box_ = box;
  expected_ = count();
  if (recordType != kLmkExtendedPoint) return;
  // Extended records carry all three strings, which follow one another.
  std::size_t n = entries_.size();
  // Rounds up, so 65537 entries make 2 blocks. Each block changes only its own entries and just
  // reads the strings.
  pool.ForEach((n + 65535) / 65536, [&](std::size_t block, int) {
    for (std::size_t i = block * 65536; i < n && i < (block + 1) * 65536; ++i) {
      PointEntry& e = entries_[i];
      const char* name = &strings_[e.stringOffset()];
      const char* second = name + std::strlen(name) + 1;
      const char* third = second + std::strlen(second) + 1;
      // Strings "a", "b", "c" take 6 bytes with their zeros, so the size grows from 15 to 19.
      std::uint64_t size = kLmkPointFixedSize + static_cast<std::uint64_t>(third + std::strlen(third) + 1 - name);
      e.packed = (e.packed & ~std::uint64_t{0xFFFF}) | size;
    }
  });
}

Error RecordTable::BuildIndex(WorkerPool& pool, const IndexScratch& scratch) {
  try {
    // An index of an earlier build is not kept alive beside the new one.
    std::vector<std::int32_t>().swap(index_);
    // The keys are read in place, stepping by whole entries through the segments, without a
    // separate copy of x. If this runs out of memory, the index is left empty.
    index_ = OrderByLongitudeInsertion(
        KeyColumn{reinterpret_cast<const unsigned char* const*>(entries_.segments()), kEntrySegmentBits,
                  sizeof(PointEntry), offsetof(PointEntry, x), entries_.size()},
        pool, scratch);
  } catch (const std::bad_alloc&) {
    return {ErrorKind::kOutOfMemory, 0, "cannot create the longitude index"};
  }
  return {};
}

void RecordTable::BuildIndexByInsertion() {
  std::int32_t n = count();
  index_.assign(static_cast<std::size_t>(n), 0);
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t p = FindInsertPosition(i, entries_[static_cast<std::size_t>(i)].x);
    // Shifts positions p to i - 1 up by one to free p. For x 500, 100, 300, 300, 200, 300 the
    // index ends as 1, 4, 5, 3, 2, 0.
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
      // Returns the first equal key the bisection meets, not the lowest one. This decides the
      // order of ties: five equal keys end as 1, 3, 4, 2, 0, and the fast build must give the
      // same.
      return mid;
    }
  }
  return lo;
}

std::int32_t RecordTable::LowerPosition(std::int32_t key) const {
  std::int32_t n = count();
  // The bisection may land inside a run of equal keys, hence the walk back. In the index 1, 4, 5,
  // 3, 2, 0 above, key 300 lands on position 3 and steps back to 2.
  std::int32_t p = FindInsertPosition(n, key);
  if (p == n) return n;
  while (p > 0 && entries_[static_cast<std::size_t>(index_[p - 1])].x == key) --p;
  return p;
}

void RecordTable::CollectInRect(const BoundingBox& rect, EntryList* list) const {
  // Both bounds are lower positions, so x equal to west is inside and x equal to east is outside.
  // When west is not below east, the loop does not run.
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

// Other record types return early because their entries may store no second string. For extended
// ones the string starts just past the name's zero byte.
std::string_view RecordTable::SecondString(std::int32_t i) const {
  if (recordType_ != kLmkExtendedPoint) return {};
  std::string_view name = Name(i);
  return name.data() + name.size() + 1;
}

std::string_view RecordTable::ThirdString(std::int32_t i) const {
  if (recordType_ != kLmkExtendedPoint) return {};
  std::string_view second = SecondString(i);
  return second.data() + second.size() + 1;
}

LMK_END_NAMESPACE
