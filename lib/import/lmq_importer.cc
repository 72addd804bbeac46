#include "lib/import/lmq_importer.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "lib/import/input_file.h"
#include "lib/import/string_recoder.h"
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

void NormalizeAsciiNameCase(char* name) {
  unsigned char* p = reinterpret_cast<unsigned char*>(name);
  for (unsigned char* q = p; *q; ++q) {
    if (*q >= 'A' && *q <= 'Z') *q = static_cast<unsigned char>(*q + 32);
  }
  for (unsigned char* q = p; *q; ++q) {
    if ((q == p || q[-1] == ' ') && *q >= 'a' && *q <= 'z') *q = static_cast<unsigned char>(*q - 32);
  }
}

namespace {

// The input is read in blocks of whole records of about this size; they are
// read on all threads and their points joined in file order.
constexpr std::size_t kBlockBytes = 1 << 20;
// A block's points have strings no longer than its records.
static_assert(kBlockBytes + kLmqMaxBody + 2 <= RecordTable::kMostRoomStrings);
// A converted name can be longer than its bytes in the file: a code page
// byte, or one that is not UTF-8, becomes up to three bytes of UTF-8, a
// letter its base letters. Converted blocks are smaller, with a wide margin.
constexpr std::size_t kRecodedBlockBytes = kBlockBytes / 4;
static_assert(8 * (kRecodedBlockBytes + kLmqMaxBody + 2) <= RecordTable::kMostRoomStrings);

std::size_t RecordLength(const unsigned char* head) { return 2 + (head[0] >> 4) * 256u + head[1]; }

// Blocks of whole records: the rest of the record the previous read ended
// in, then about kBlockBytes more, up to the last whole record. At the end
// of the input a record cut short is left out, as a reader of the records
// one by one stops before it.
class RecordBlocks {
 public:
  RecordBlocks(FileReader* input, std::size_t blockBytes) : input_(input), blockBytes_(blockBytes) {}

  bool Next(ByteBuilder* block) {
    if (ended_) return false;
    block->Append(carry_.data(), carry_.size());
    carry_.clear();
    std::size_t got = input_->Read(block->Reserve(blockBytes_), blockBytes_);
    block->Advance(got);
    if (got < blockBytes_) ended_ = true;
    const unsigned char* b = block->data();
    std::size_t size = block->size(), p = 0;
    while (size - p >= 2 && RecordLength(b + p) <= size - p) p += RecordLength(b + p);
    if (!ended_) carry_.assign(reinterpret_cast<const char*>(b + p), size - p);
    block->Truncate(p);
    return p > 0 || !ended_;
  }

 private:
  FileReader* input_;
  std::size_t blockBytes_;
  std::string carry_;
  bool ended_ = false;
};

enum MessageKind : unsigned char { kOutOfRange, kNameTooLong };

// The conversion of a block's names: by `recoder` into its page, numbered
// by the record's offset in the file (`base` is the block's), the changes
// going to `report`.
struct BlockRecoding {
  const StringRecoder* recoder = nullptr;
  std::uint64_t base = 0;
  RecodingReport* report = nullptr;
  bool latin1Case = true;  // the page's letters above ASCII are Latin-1's
};

// The points of a block of records go to `points`, the messages of its
// records to `messages`, as kind and offset within the block.
void ReadBlock(const ByteBuilder& block, const BlockRecoding& recoding, PointBatch* points,
               ByteBuilder* messages) {
  points->Clear();
  messages->Clear();
  MemorySource source(block.data(), block.size());
  LmqReader reader(&source);
  LmqRecord record;
  char name[kLmqMaxBody + 1];
  std::string recodeRoom, converted;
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
    if (recoding.recoder) {
      converted.assign(recoding.recoder->Recode(rawName, static_cast<std::int64_t>(recoding.base + record.offset),
                                                &recodeRoom, recoding.report));
      if (!EntryFits(converted, "", "")) {
        message(kNameTooLong);
        continue;
      }
      // The case rule works on the name as the overlay stores it.
      if (recoding.latin1Case) {
        NormalizeNameCase(converted.data());
      } else {
        NormalizeAsciiNameCase(converted.data());
      }
      points->Add(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), converted, "", "");
      continue;
    }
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
  return ImportLmqFile(inputName, opened, ImportOptions{}, points, workers, sink);
}

bool ImportLmqFile(const std::string& inputName, FileReader* opened, const ImportOptions& options,
                   ImportedPoints* points, WorkerPool& workers, const MessageSink& sink) {
  FileReader& input = *opened;
  // A name is converted whenever an input encoding is given, even into the
  // same page: its case rule then follows the overlay's page.
  const StringRecoder recoder(options.input, options.overlay);
  const bool recoding = options.input.has_value();
  const TextEncoding& overlay = options.overlay;
  const bool latin1Case = !overlay.utf8 && (overlay.page == CodePage::kCp1252 ||
                                            overlay.page == CodePage::kIso8859_1 ||
                                            overlay.page == CodePage::kIso8859_15);

  const std::size_t blockBytes = recoding ? kRecodedBlockBytes : kBlockBytes;
  FileWorkers fileWorkers(workers, input.Length(), blockBytes);
  WorkerPool& pool = fileWorkers.pool();
  std::vector<PointBatch> batches(static_cast<std::size_t>(pool.threads()));
  std::vector<ByteBuilder> messages(static_cast<std::size_t>(pool.threads()));
  std::vector<RecodingReport> reports(static_cast<std::size_t>(pool.threads()));
  RecodingReport report;
  // A change is numbered by its record's offset in the file while the block
  // is read, before the blocks ahead of it have had their turn: the reader,
  // which sees the blocks in order, tells each block where it starts.
  std::mutex startsMutex;
  std::vector<std::uint64_t> starts;
  std::uint64_t offsetRead = 0;
  RecordBlocks blocks(&input, blockBytes);
  std::uint64_t offsetBefore = 0;
  PieceTurns turns;
  ForEachReadInOrder(
      pool,
      [&](std::size_t, ByteBuilder& block) {
        if (!blocks.Next(&block)) return false;
        if (recoding) {
          std::lock_guard<std::mutex> lock(startsMutex);
          starts.push_back(offsetRead);
          offsetRead += block.size();
        }
        return true;
      },
      [&](std::size_t i, int worker, ByteBuilder& block, ByteBuilder&) {
        std::size_t w = static_cast<std::size_t>(worker);
        BlockRecoding blockRecoding;
        if (recoding) {
          reports[w].Clear();
          blockRecoding.recoder = &recoder;
          blockRecoding.report = &reports[w];
          blockRecoding.latin1Case = latin1Case;
          std::lock_guard<std::mutex> lock(startsMutex);
          blockRecoding.base = starts[i];
        }
        ReadBlock(block, blockRecoding, &batches[w], &messages[w]);
        // In file order: the room of its points, its messages, its changes.
        RecordTable::Room room;
        turns.InTurn(i, [&] {
          room = batches[w].Place(points);
          SendMessages(messages[w], offsetBefore, sink);
          offsetBefore += block.size();
          if (recoding) report.Merge(reports[w]);
        });
        batches[w].Fill(points, room);
      },
      [](std::size_t, const ByteBuilder&) {});
  if (input.readError()) {
    SendLine(sink, "Error, could not read input file %s\n", inputName.c_str());
    return false;
  }
  if (recoding) report.Send(sink, "offset", overlay.Name());
  return true;
}

LMK_END_NAMESPACE
