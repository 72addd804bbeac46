// The points of one category in memory, with the longitude index that orders
// them and the rectangle query that the area tree asks.
#ifndef LMK_LIB_RECORD_TABLE_H_
#define LMK_LIB_RECORD_TABLE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/io/byte_builder.h"
#include "lib/build/longitude_index.h"
#include "lib/build/segmented_array.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/bounding_box.h"
#include "lmk/byte_source.h"
#include "lmk/error.h"
#include "lmk/overlay_builder.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Category entries larger than this cannot be read.
constexpr std::int32_t kMaxEntrySize = kMaxPointEntry;

// One point. Its strings lie in the table's string store, zero-terminated and
// one after another, in the form the LMK point record takes them.
struct PointEntry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint64_t packed = 0;  // string offset << 16 | record size

  // Byte size of the LMK record this point becomes.
  std::int32_t size() const { return static_cast<std::int32_t>(packed & 0xFFFF); }
  std::uint64_t stringOffset() const { return packed >> 16; }
};

// Entry numbers appended by rectangle queries, with the sum of their record
// sizes.
struct EntryList {
  std::int64_t total = 0;
  std::vector<std::int32_t> items;

  std::int32_t count() const { return static_cast<std::int32_t>(items.size()); }
  void Append(std::int32_t entry) { items.push_back(entry); }
};

bool IsValidRecordType(std::uint8_t recordType);

class RecordTable {
 public:
  // `recordType` must pass IsValidRecordType.
  RecordTable(std::uint8_t recordType, const BoundingBox& box, std::int32_t count);

  // A table whose points are appended in memory, without a category file,
  // and whose record type and box are given by Finish.
  RecordTable();

  // Forms the entry of a point to be appended: its three strings, each with
  // its zero byte, go to the end of `strings`, and the entry's string offset
  // is where they start. Its record size is a point record's until Finish.
  static PointEntry FormEntry(std::int32_t x, std::int32_t y, std::string_view name,
                              std::string_view second, std::string_view third, ByteBuilder* strings);
  // Appends one point, its entry and strings formed as FormEntry forms
  // them, straight into the table: no batch in between, so a builder that
  // takes its points one at a time holds each point once. Throws
  // std::bad_alloc without memory; the table then holds the points before.
  void Append(std::int32_t x, std::int32_t y, std::string_view name, std::string_view second,
              std::string_view third);
  // Appends a point without second and third strings by its name alone,
  // with one zero byte: all that a point record carries, two bytes a point
  // less. Such points are the last of the table: WidenNames gives them the
  // two empty strings before the first point appended by Append or records
  // are made extended.
  void AppendName(std::int32_t x, std::int32_t y, std::string_view name);
  // Gives every point appended by AppendName since the last call its two
  // empty strings, moving the strings to the end of the store and giving
  // back each segment of the old ones as soon as it is done with, so that
  // the store grows by little more than the two bytes a point. Throws
  // std::bad_alloc without memory: the table is whole then, some points
  // widened and the rest not, and the next call goes on from there.
  void WidenNames();
  // Room set aside for entries formed so and their strings: the number of
  // the first entry and where the strings start.
  struct Room {
    std::size_t first;
    std::uint64_t base;
  };
  // The most string bytes one room may take: they lie in one segment.
  static constexpr std::size_t kMostRoomStrings = std::size_t{1} << 22;
  // Sets aside room for `n` entries and the `bytes` (at most
  // kMostRoomStrings) of their strings.
  Room SetAside(std::size_t n, std::size_t bytes);
  // Fills room set aside with `n` entries (aligned or not) and their
  // strings; threads may fill different rooms at the same time.
  void Fill(const Room& room, const void* entries, std::size_t n, const char* strings, std::size_t bytes);
  // After the last point: the record type (extended records carry all three
  // strings and get their sizes here, on the threads of `pool`) and the
  // category box.
  void Finish(std::uint8_t recordType, const BoundingBox& box, WorkerPool& pool);

  // Reads all category entries from `file`. kRead or kSeek when the file
  // fails, kPointTooLong for an entry above kMaxEntrySize.
  Error Load(ByteSource* file);

  // Builds the longitude index on the threads of `pool`, in `scratch` where
  // it is large enough: kOutOfMemory when it cannot be made.
  Error BuildIndex(WorkerPool& pool, const IndexScratch& scratch = {});

  // The bisection over the first n positions of the index.
  std::int32_t FindInsertPosition(std::int32_t n, std::int32_t key) const;
  // The first index position whose entry has an x not less than key.
  std::int32_t LowerPosition(std::int32_t key) const;
  // Appends, in index order, every entry inside `rect` (half-open).
  void CollectInRect(const BoundingBox& rect, EntryList* list) const;

  // The index built literally: one bisection and one move of the tail per
  // entry, in file order. Quadratic; the reference for the fast build.
  void BuildIndexByInsertion();

  std::uint8_t recordType() const { return recordType_; }
  const BoundingBox& box() const { return box_; }
  std::int32_t count() const { return static_cast<std::int32_t>(entries_.size()); }
  const PointEntry& entry(std::int32_t i) const { return entries_[static_cast<std::size_t>(i)]; }
  const std::vector<std::int32_t>& index() const { return index_; }

  // The bytes that follow x and y in the point's LMK record: the name with
  // its zero byte and, for extended records, the other two strings.
  const char* RecordStrings(std::int32_t i) const {
    return &strings_[entry(i).stringOffset()];
  }
  std::string_view Name(std::int32_t i) const;
  std::string_view SecondString(std::int32_t i) const;  // empty unless type 3
  std::string_view ThirdString(std::int32_t i) const;   // empty unless type 3

 private:
  // Reads the entry at the reader's position.
  Error ReadEntry(ByteSource* file, PointEntry* entry);

  std::uint8_t recordType_;
  BoundingBox box_;
  std::int32_t expected_;
  // Entries in segments of 2^17 (2 MiB, a large page), for up to 2^31 of
  // them; strings in segments of 4 MiB, for up to 2^36 bytes; the strings of
  // one entry never span two.
  // A small table costs a segment of each, however few its points: under a
  // memory checker, which pays for every byte of a block, that is what
  // keeps small builds quick.
  static constexpr int kEntrySegmentBits = 17;
  SegmentedArray<PointEntry, kEntrySegmentBits, std::size_t{1} << (31 - kEntrySegmentBits)> entries_;
  std::vector<std::int32_t> index_;
  static constexpr int kStringSegmentBits = 22;
  static_assert(kMostRoomStrings == std::size_t{1} << kStringSegmentBits);
  SegmentedArray<char, kStringSegmentBits, std::size_t{1} << (36 - kStringSegmentBits)> strings_;
  std::uint64_t readPosition_ = 0;
  // The entries from widened_ on were appended by AppendName. Segments of
  // strings from keptSegment_ on may hold widened strings: they are never
  // given back.
  std::size_t widened_ = 0;
  std::size_t keptSegment_ = SIZE_MAX;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_RECORD_TABLE_H_
