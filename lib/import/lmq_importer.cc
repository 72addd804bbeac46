#include "lib/import/lmq_importer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/import/input_file.h"
#include "lib/io/byte_builder.h"
#include "lib/build/category_entry.h"
#include "lib/build/degree_units.h"
#include "lib/io/file_reader.h"
#include "lib/parallel/ordered_pieces.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/byte_source.h"
#include "lmk/lmq_reader.h"
#include "lmk/overlay_builder.h"

LMK_BEGIN_NAMESPACE

namespace {

bool IsCapital(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 192 && b <= 207) || (b >= 209 && b <= 214) ||
         (b >= 217 && b <= 220);
}

bool IsSmall(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 224 && b <= 239) || (b >= 241 && b <= 246) ||
         (b >= 249 && b <= 252);
}

}  // namespace

void NormalizeNameCase(char* name) {
  unsigned char* p = reinterpret_cast<unsigned char*>(name);
  for (unsigned char* q = p; *q; ++q) {
    if (IsCapital(*q)) *q = static_cast<unsigned char>(*q + 32);
  }
  for (unsigned char* q = p; *q; ++q) {
    if ((q == p || q[-1] == ' ') && IsSmall(*q)) *q = static_cast<unsigned char>(*q - 32);
  }
}

namespace {

// The input is read in blocks of whole records of about this size; they are
// read on all threads and their points joined in file order.
constexpr std::size_t kBlockBytes = 1 << 20;
// A block's points have strings no longer than its records.
static_assert(kBlockBytes + kLmqMaxBody + 2 <= RecordTable::kMostRoomStrings);

std::size_t RecordLength(const unsigned char* head) { return 2 + (head[0] >> 4) * 256u + head[1]; }

// Blocks of whole records: the rest of the record the previous read ended
// in, then about kBlockBytes more, up to the last whole record. At the end
// of the input a record cut short is left out, as a reader of the records
// one by one stops before it.
class RecordBlocks {
 public:
  explicit RecordBlocks(FileReader* input) : input_(input) {}

  bool Next(ByteBuilder* block) {
    if (ended_) return false;
    block->Append(carry_.data(), carry_.size());
    carry_.clear();
    std::size_t got = input_->Read(block->Reserve(kBlockBytes), kBlockBytes);
    block->Advance(got);
    if (got < kBlockBytes) ended_ = true;
    const unsigned char* b = block->data();
    std::size_t size = block->size(), p = 0;
    while (size - p >= 2 && RecordLength(b + p) <= size - p) p += RecordLength(b + p);
    if (!ended_) carry_.assign(reinterpret_cast<const char*>(b + p), size - p);
    block->Truncate(p);
    return p > 0 || !ended_;
  }

 private:
  FileReader* input_;
  std::string carry_;
  bool ended_ = false;
};

enum MessageKind : unsigned char { kOutOfRange, kNameTooLong };

// The points of a block of records go to `points`, the messages of its
// records to `messages`, as kind and offset within the block.
void ReadBlock(const ByteBuilder& block, PointBatch* points, ByteBuilder* messages) {
  points->Clear();
  messages->Clear();
  MemorySource source(block.data(), block.size());
  LmqReader reader(&source);
  LmqRecord record;
  char name[kLmqMaxBody + 1];
  auto message = [&](MessageKind kind) {
    std::uint64_t at = record.offset;
    messages->Append(&kind, 1);
    messages->Append(&at, sizeof(at));
  };
  for (;;) {
    // A block in memory of whole records reads to its end.
    Result<bool> next = reader.Next(&record);
    if (!next.ok() || !*next) break;
    if (record.type != kLmqPoint4 && record.type != kLmqPoint5) continue;
    if (record.bodyLength < 8) continue;  // no room for the coordinates
    LmqPoint point = DecodeLmqPoint(record);
    std::int64_t x = point.x, y = point.y;
    if (record.type == kLmqPoint4) {
      x *= 10;
      y *= 10;
    }
    // Only points inside the world are carried: one on its edge would
    // dump as text that cannot be built again. The tenfold of type 1 is
    // taken in 64 bits, so it cannot overflow before the test.
    if (!InsideWorld(x, y)) {
      message(kOutOfRange);
      continue;
    }
    std::string_view rawName(point.name, point.nameLength);
    if (!EntryFits(rawName, "", "")) {
      message(kNameTooLong);
      continue;
    }
    std::memcpy(name, point.name, point.nameLength);
    name[point.nameLength] = '\0';
    NormalizeNameCase(name);
    points->Add(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                std::string_view(name, point.nameLength), "", "");
  }
}

// Sends the messages of a block that starts at file offset `base` to `sink`.
void SendMessages(const ByteBuilder& messages, std::uint64_t base, const MessageSink& sink) {
  for (std::size_t p = 0; p < messages.size(); p += 1 + sizeof(std::uint64_t)) {
    std::uint64_t at;
    std::memcpy(&at, messages.data() + p + 1, sizeof(at));
    at += base;
    SendLine(sink,
             messages.data()[p] == kOutOfRange ? "Skipping point at offset %lld: coordinates out of range\n"
                                               : "Skipping point at offset %lld: name too long\n",
             static_cast<long long>(at));
  }
}

}  // namespace

bool ImportLmqFile(const std::string& inputName, ImportedPoints* points, WorkerPool& workers,
                   const MessageSink& sink) {
  FileReader input(kInputReaderBuffer);
  if (!OpenInputFile(inputName, &input, sink)) return false;
  return ImportLmqFile(inputName, &input, points, workers, sink);
}

bool ImportLmqFile(const std::string& inputName, FileReader* opened, ImportedPoints* points,
                   WorkerPool& workers, const MessageSink& sink) {
  FileReader& input = *opened;

  FileWorkers fileWorkers(workers, input.Length(), kBlockBytes);
  WorkerPool& pool = fileWorkers.pool();
  std::vector<PointBatch> batches(static_cast<std::size_t>(pool.threads()));
  std::vector<ByteBuilder> messages(static_cast<std::size_t>(pool.threads()));
  RecordBlocks blocks(&input);
  std::uint64_t offsetBefore = 0;
  PieceTurns turns;
  ForEachReadInOrder(
      pool, [&](std::size_t, ByteBuilder& block) { return blocks.Next(&block); },
      [&](std::size_t i, int worker, ByteBuilder& block, ByteBuilder&) {
        std::size_t w = static_cast<std::size_t>(worker);
        ReadBlock(block, &batches[w], &messages[w]);
        // In file order: the room of its points, its messages.
        RecordTable::Room room;
        turns.InTurn(i, [&] {
          room = batches[w].Place(points);
          SendMessages(messages[w], offsetBefore, sink);
          offsetBefore += block.size();
        });
        batches[w].Fill(points, room);
      },
      [](std::size_t, const ByteBuilder&) {});
  if (input.readError()) {
    SendLine(sink, "Error, could not read input file %s\n", inputName.c_str());
    return false;
  }
  return true;
}

LMK_END_NAMESPACE
