#include "lib/import/text_importer.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "lib/import/input_file.h"
#include "lib/import/line_chunks.h"
#include "lib/import/string_recoder.h"
#include "lib/build/category_entry.h"
#include "lib/build/degree_units.h"
#include "lib/io/byte_builder.h"
#include "lib/io/file_reader.h"
#include "lib/parallel/ordered_pieces.h"
#include "lib/parallel/worker_pool.h"
#include "lib/text/poi_fields.h"
#include "lmk/utf8.h"

LMK_BEGIN_NAMESPACE

namespace {

// Input is read in chunks of whole lines of about this size; they are parsed
// on all threads and their results joined in input order.
constexpr std::size_t kChunkBytes = 1 << 20;
// A chunk is the line the previous read cut (at most one point, however
// long) and whole lines of one read; a point's strings are no longer than
// its line. So the strings of a chunk fit one room of the table.
static_assert(kChunkBytes + kMaxEntrySize <= RecordTable::kMostRoomStrings);
// Converted strings can be longer than their line: a code page byte, or a
// byte that is not UTF-8, becomes up to three bytes of UTF-8, and a letter
// its base letters. Chunks that are converted are smaller, so that their
// strings still fit one room with a wide margin.
constexpr std::size_t kRecodedChunkBytes = kChunkBytes / 4;
static_assert(8 * kRecodedChunkBytes + kMaxEntrySize <= RecordTable::kMostRoomStrings);

// The messages of a chunk, with the number of their line within it.
enum MessageKind : unsigned char { kInvalidRecord, kSyntaxRecord, kTooLongRecord };

void PutU32(ByteBuilder* out, std::uint32_t v) { out->Append(&v, sizeof(v)); }
std::uint32_t TakeU32(const unsigned char** p) {
  std::uint32_t v;
  std::memcpy(&v, *p, sizeof(v));
  *p += sizeof(v);
  return v;
}
void PutText(ByteBuilder* out, std::string_view s) {
  PutU32(out, static_cast<std::uint32_t>(s.size()));
  out->Append(s.data(), s.size());
}
std::string_view TakeText(const unsigned char** p) {
  std::uint32_t n = TakeU32(p);
  std::string_view s(reinterpret_cast<const char*>(*p), n);
  *p += n;
  return s;
}

// The lines of a chunk as ParseChunk counts them: each ends at a line feed
// or at the end of the chunk.
std::uint32_t CountLines(const ByteBuilder& chunk) {
  const unsigned char* p = chunk.data();
  std::size_t n = chunk.size();
  std::uint32_t feeds = 0;
  for (std::size_t i = 0; i < n; ++i) feeds += p[i] == '\n';
  return feeds + (n > 0 && p[n - 1] != '\n' ? 1 : 0);
}

// Whether bytes are valid UTF-8 and whether any of them is above ASCII.
// Most of a text is ASCII, so it is skipped eight bytes at a time; every
// run of bytes above ASCII is judged whole by IsValidUtf8 (no valid
// sequence holds an ASCII byte, so the runs can be judged one by one).
struct Utf8Look {
  bool valid = true;
  bool aboveAscii = false;
};

Utf8Look LookAtUtf8(const unsigned char* p, std::size_t n) {
  Utf8Look look;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t i = 0;
  while (i < n) {
    while (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, sizeof(word));
      if (word & kHighBits) break;
      i += 8;
    }
    while (i < n && p[i] < 0x80) ++i;
    if (i == n) break;
    std::size_t run = i;
    while (i < n && p[i] >= 0x80) ++i;
    look.aboveAscii = true;
    if (!IsValidUtf8(std::string_view(reinterpret_cast<const char*>(p + run), i - run))) {
      look.valid = false;
      break;
    }
  }
  return look;
}

// The conversion of a chunk's strings: by `recoder`, numbered from the line
// after `linesBefore`, the changes going to `report`.
struct ChunkRecoding {
  const StringRecoder* recoder = nullptr;
  std::uint32_t linesBefore = 0;
  RecodingReport* report = nullptr;
};

// Parses the lines of a chunk, in place: its points go to `points`, the
// messages of its lines to `messages`. Returns the number of its lines.
std::uint32_t ParseChunk(ByteBuilder& chunk, const ChunkRecoding& recoding, PointBatch* points,
                         ByteBuilder* messages) {
  points->Clear();
  messages->Clear();
  std::uint32_t lines = 0;
  char* p = reinterpret_cast<char*>(chunk.at(0));
  char* end = p + chunk.size();
  std::string rooms[3];  // a point's converted strings
  while (p < end) {
    char* feed = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    char* next = feed ? feed + 1 : end;
    // The parser reads up to a zero byte and cuts the fields in place.
    char kept = *next;
    *next = '\0';
    PoiFields point;
    int result = ParsePoiFields(p, &point);
    std::int32_t x = 0, y = 0;
    // A point that rounds onto the world's edge is refused as one beyond it;
    // the parser has cut its fields as it does for those.
    if (result == kPoiPoint && !(UnitsInside(point.longitude, kLongitudeUnitsLimit, &x) &&
                                 UnitsInside(point.latitude, kLatitudeUnitsLimit, &y))) {
      result = kPoiOutOfRange;
    }
    if (result == kPoiPoint) {
      // Each string measured once.
      std::string_view name = point.name, second = point.second, third = point.third;
      if (recoding.recoder) {
        std::int64_t number = static_cast<std::int64_t>(recoding.linesBefore) + lines + 1;
        name = recoding.recoder->Recode(name, number, &rooms[0], recoding.report);
        second = recoding.recoder->Recode(second, number, &rooms[1], recoding.report);
        third = recoding.recoder->Recode(third, number, &rooms[2], recoding.report);
      }
      if (EntryFits(name, second, third)) {
        points->Add(x, y, name, second, third);
      } else {
        unsigned char kind = kTooLongRecord;
        messages->Append(&kind, 1);
        PutU32(messages, lines);
      }
    } else if (result == kPoiOutOfRange || result == kPoiSyntaxError) {
      unsigned char kind = result == kPoiOutOfRange ? kInvalidRecord : kSyntaxRecord;
      messages->Append(&kind, 1);
      PutU32(messages, lines);
      PutText(messages, p);  // the line as the parser left it, to its first zero byte
    }
    *next = kept;
    ++lines;
    p = next;
  }
  return lines;
}

// Sends the messages of a chunk whose first line follows `linesBefore` to
// `sink`.
void SendMessages(const ByteBuilder& messages, std::uint32_t linesBefore, const MessageSink& sink) {
  const unsigned char* p = messages.data();
  const unsigned char* end = p + messages.size();
  while (p < end) {
    unsigned char kind = *p++;
    int lineNumber = static_cast<int>(linesBefore + TakeU32(&p) + 1);
    if (kind == kTooLongRecord) {
      SendLine(sink, "Skipping line %d: point too long for an overlay record\n", lineNumber);
      continue;
    }
    std::string_view text = TakeText(&p);
    SendLine(sink,
             kind == kInvalidRecord ? "Invalid coordinates on line %d: %.*s\n"
                                    : "Error parsing expression on line %d: %.*s\n",
             lineNumber, static_cast<int>(text.size()), text.data());
  }
}

}  // namespace

bool ImportPoiText(const std::string& inputName, ImportedPoints* points, WorkerPool& workers,
                   const MessageSink& sink) {
  FileReader input(kInputReaderBuffer);
  if (!OpenInputFile(inputName, &input, sink)) return false;
  return ImportPoiText(inputName, &input, points, workers, sink);
}

bool ImportPoiText(const std::string& inputName, FileReader* opened, ImportedPoints* points,
                   WorkerPool& workers, const MessageSink& sink) {
  return ImportPoiText(inputName, opened, ImportOptions{}, points, workers, sink);
}

bool ImportPoiText(const std::string& inputName, FileReader* opened, const ImportOptions& options,
                   ImportedPoints* points, WorkerPool& workers, const MessageSink& sink, bool* looksUtf8) {
  FileReader& input = *opened;
  const StringRecoder recoder(options.input, options.overlay);
  const bool recoding = !recoder.keepsBytes();
  const bool looking = looksUtf8 != nullptr && !options.input;
  if (looksUtf8) *looksUtf8 = false;
  // The count is of this input's points, whatever the points held before.
  const std::int32_t before = points->bounds.count;

  // Each line is read whole, whatever its length; the parser sees it up to
  // its first zero byte, and so do the messages. Line numbers count lines
  // from the start of the input, across chunks.
  const std::size_t chunkBytes = recoding ? kRecodedChunkBytes : kChunkBytes;
  FileWorkers fileWorkers(workers, input.Length(), chunkBytes);
  WorkerPool& pool = fileWorkers.pool();
  std::vector<PointBatch> batches(static_cast<std::size_t>(pool.threads()));
  std::vector<ByteBuilder> messages(static_cast<std::size_t>(pool.threads()));
  std::vector<RecodingReport> reports(static_cast<std::size_t>(pool.threads()));
  RecodingReport report;
  // A conversion numbers its changes while the chunk is parsed, before the
  // chunks ahead of it have had their turn: the reader, which sees the
  // chunks in order, counts their lines for it.
  std::mutex firstLinesMutex;
  std::vector<std::uint32_t> firstLines;
  std::uint32_t linesRead = 0;
  // Chunks hold whole lines, and no UTF-8 sequence holds a line feed: a
  // sequence cut by a read is whole in its chunk, so each chunk is judged
  // on its own.
  std::atomic<bool> notUtf8{false}, aboveAscii{false};
  LineChunks chunks(&input, chunkBytes);
  std::uint32_t linesBefore = 0;
  PieceTurns turns;
  ForEachReadInOrder(
      pool,
      [&](std::size_t, ByteBuilder& chunk) {
        if (!chunks.Next(&chunk)) return false;
        if (recoding) {
          std::lock_guard<std::mutex> lock(firstLinesMutex);
          firstLines.push_back(linesRead);
          linesRead += CountLines(chunk);
        }
        return true;
      },
      [&](std::size_t i, int worker, ByteBuilder& chunk, ByteBuilder&) {
        std::size_t w = static_cast<std::size_t>(worker);
        if (looking && !notUtf8.load(std::memory_order_relaxed)) {
          // Before the parser cuts the chunk's lines in place.
          Utf8Look look = LookAtUtf8(chunk.data(), chunk.size());
          if (!look.valid) notUtf8.store(true, std::memory_order_relaxed);
          if (look.aboveAscii) aboveAscii.store(true, std::memory_order_relaxed);
        }
        ChunkRecoding chunkRecoding;
        if (recoding) {
          reports[w].Clear();
          chunkRecoding.recoder = &recoder;
          chunkRecoding.report = &reports[w];
          std::lock_guard<std::mutex> lock(firstLinesMutex);
          chunkRecoding.linesBefore = firstLines[i];
        }
        std::uint32_t lines = ParseChunk(chunk, chunkRecoding, &batches[w], &messages[w]);
        // In input order: the room of its points, its messages, its changes.
        RecordTable::Room room;
        turns.InTurn(i, [&] {
          room = batches[w].Place(points);
          SendMessages(messages[w], linesBefore, sink);
          linesBefore += lines;
          if (recoding) report.Merge(reports[w]);
        });
        batches[w].Fill(points, room);
      },
      [](std::size_t, const ByteBuilder&) {});
  if (input.readError()) {
    SendLine(sink, "Error, could not read input file %s\n", inputName.c_str());
    return false;
  }
  SendLine(sink, "%d locations successfully read\n", points->bounds.count - before);
  if (recoding) report.Send(sink, "line", options.overlay.Name());
  if (looksUtf8) *looksUtf8 = looking && !notUtf8.load() && aboveAscii.load();
  return true;
}

LMK_END_NAMESPACE
