// The points of one category in memory, with the longitude index that orders
// them and the rectangle query that the area tree asks.
#ifndef LMK_LIB_RECORD_TABLE_H_
#define LMK_LIB_RECORD_TABLE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lmk/bounding_box.h"
#include "lmk/byte_source.h"
#include "lmk/error.h"
#include "lmk/overlay_builder.h"

namespace lmk {

// Entries of the category file larger than this cannot be read.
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

  // Reads all entries from the category file and builds the longitude
  // index. kRead or kSeek when the file fails, kPointTooLong for an entry
  // above kMaxEntrySize, kOutOfMemory when the index cannot be made.
  Error Load(ByteSource* file);

  // The bisection over the first n positions of the index.
  std::int32_t FindInsertPosition(std::int32_t n, std::int32_t key) const;
  // The first index position whose entry has an x not less than key.
  std::int32_t LowerPosition(std::int32_t key) const;
  // Appends, in index order, every entry inside `rect` (half-open).
  void CollectInRect(const BoundingBox& rect, EntryList* list) const;

  // Puts the entries and their strings in index order, so that work which
  // follows the index reads memory in sequence; entry numbers become index
  // positions. Nothing but the order of the entries changes.
  void ArrangeInIndexOrder();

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
    return strings_.data() + entry(i).stringOffset();
  }
  std::string_view Name(std::int32_t i) const;
  std::string_view SecondString(std::int32_t i) const;  // empty unless type 3
  std::string_view ThirdString(std::int32_t i) const;   // empty unless type 3

 private:
  // Reads the entry at the reader's position.
  Error ReadEntry(ByteSource* file, PointEntry* entry);
  void BuildIndex();

  std::uint8_t recordType_;
  BoundingBox box_;
  std::int32_t expected_;
  std::vector<PointEntry> entries_;
  std::vector<std::int32_t> index_;
  std::vector<char> strings_;
  std::uint64_t readPosition_ = 0;
};

}  // namespace lmk

#endif  // LMK_LIB_RECORD_TABLE_H_
