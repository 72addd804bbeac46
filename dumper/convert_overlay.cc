#include "dumper/convert_overlay.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "dumper/text_output.h"
#include "lib/io/byte_builder.h"
#include "lib/read/lenient_record.h"
#include "lib/io/byte_order.h"
#include "lib/parallel/ordered_pieces.h"
#include "lib/platform/platform.h"
#include "lib/parallel/worker_pool.h"
#include "lib/text/point_line_put.h"
#include "lmk/byte_source.h"
#include "lmk/lmk_reader.h"
#include "lmk/lmk_record.h"
#include "lmk/lmq_reader.h"
#include "lmk/overlay_kind.h"

namespace lmk {

namespace {

// Reader outcomes besides the fatal record statuses: the output failed, the
// input could not be read (which is not its end).
constexpr int kOutputFailed = 2;
constexpr int kInputFailed = 3;

const char kEndOfFileMessage[] = "Unexpected end-of-file: file not completely processed...\n";

// The counts of one conversion. Signed 32-bit counters that wrap as such;
// kept unsigned so that wrapping is defined.
struct Counts {
  std::uint32_t pointsWritten = 0;
  std::uint32_t deletedBytes = 0;
  std::uint32_t bytesNotProcessed = 0;
};

// The message and status of a fault of the LMK reader; 0 when the summary is
// still due.
int ReportLmkFault(const Error& error) {
  switch (error.kind) {
    case ErrorKind::kEndInSize:
      std::fputs(kEndOfFileMessage, stdout);
      return kStatusEndInSize;
    case ErrorKind::kShortPoint:
      std::fputs("Record type 2 less than 14 bytes!\n", stdout);
      return kStatusShortPoint;
    case ErrorKind::kShortExtended:
      std::fputs("Record type 3 less than 16 bytes!\n", stdout);
      return kStatusShortExtended;
    case ErrorKind::kRecordTooLarge:
      std::fputs("Error: record too large for this version of LmkText\n", stdout);
      return kStatusRecordTooLarge;
    case ErrorKind::kUnknownType:
      std::fputs("Record type unknown in this version of LmkText\n", stdout);
      return kStatusUnknownType;
    case ErrorKind::kEndInRecord:
      // A truncated record ends the reading; the summary follows.
      std::fputs(kEndOfFileMessage, stdout);
      return 0;
    case ErrorKind::kNone:
      return 0;
    case ErrorKind::kOutOfMemory:
      // Told the way every allocation failure of the program is.
      throw std::bad_alloc();
    default:
      // A read error is not the end of the file.
      return kInputFailed;
  }
}

// The records of an LMK input in blocks, read as LmkText reads them (every
// area its head alone), each block holding whole records only: the rest of
// the record the last block ended in, then about a megabyte more, read
// straight into the block at the offset where the last read ended. Only the
// type and size of each record are looked at here, and the counts kept;
// the points are decoded where their lines are made.
class RecordBlocks {
 public:
  static constexpr std::size_t kBlock = 1 << 20;

  RecordBlocks(ByteSource* in, Counts* counts) : in_(in), counts_(counts) {}

  // False once nothing is left: at the end of the data, or after the block
  // that ends before a fault (then fault() tells it).
  bool Next(ByteBuilder* block) {
    if (ended_) return false;
    block->Append(carry_.data(), carry_.size());
    carry_.clear();
    Result<std::size_t> read = in_->ReadAt(offset_, block->Reserve(kBlock), kBlock);
    if (!read.ok()) {
      // A read error is no end of the data.
      ended_ = true;
      fault_ = ErrorKind::kRead;
      return false;
    }
    const std::size_t got = *read;
    offset_ += got;
    block->Advance(got);
    bool atEnd = got < kBlock;  // fewer only at the end of the data
    const unsigned char* b = block->data();
    std::size_t size = block->size(), p = 0;
    while (p < size && !ended_) {
      std::size_t avail = size - p;
      // A point record of 16 to 4,101 bytes that the block holds whole
      // passes every check below: the most common case, counted without
      // them.
      if (avail >= kLmkHeadSize && (b[p] == kLmkPoint || b[p] == kLmkExtendedPoint)) {
        const std::int32_t recordSize = ReadLe32(b + p + 1);
        if (recordSize >= 16 && recordSize <= kLmkHeadSize + kLenientMaxBody &&
            static_cast<std::size_t>(recordSize) <= avail) {
          ++counts_->pointsWritten;
          p += static_cast<std::size_t>(recordSize);
          continue;
        }
      }
      LenientHead h = ReadLenientHead(b + p, std::min<std::size_t>(avail, kLmkHeadSize));
      // A record the block ends in: the next block has it whole, unless the
      // data ends inside it. Its head's faults come before its body is read.
      if (h.fault == ErrorKind::kEndInSize) {
        if (atEnd) End(ErrorKind::kEndInSize);
        break;
      }
      if (h.fault != ErrorKind::kNone) {
        End(h.fault);
      } else if (avail < static_cast<std::size_t>(h.length)) {
        if (atEnd) End(ErrorKind::kEndInRecord);
        break;
      } else if (b[p] > kLmkExtendedPoint) {
        End(ErrorKind::kUnknownType);
      } else {
        if (b[p] == kLmkDeleted) counts_->deletedBytes += static_cast<std::uint32_t>(h.size);
        if (b[p] == kLmkArea) counts_->bytesNotProcessed += kLmkAreaHeadSize;
        if (b[p] == kLmkPoint || b[p] == kLmkExtendedPoint) ++counts_->pointsWritten;
        p += static_cast<std::size_t>(h.length);
      }
    }
    if (atEnd && !ended_) End(ErrorKind::kNone);
    if (!ended_) carry_.assign(reinterpret_cast<const char*>(b + p), size - p);
    block->Truncate(p);
    return p > 0;
  }

  ErrorKind fault() const { return fault_; }

 private:
  // The reading ends, at the end of the data (kNone) or at a fault.
  void End(ErrorKind fault) {
    ended_ = true;
    fault_ = fault;
  }

  ByteSource* in_;
  std::uint64_t offset_ = 0;  // where the next read begins
  Counts* counts_;
  std::string carry_;
  bool ended_ = false;
  ErrorKind fault_ = ErrorKind::kNone;
};

// Reads LMK records, every area as its head alone, until the file ends.
// Returns 0 when the summary is due, kOutputFailed, kInputFailed, or a fatal
// record status (its message printed).
// The line of an LMK point with its strings as `recoding` writes them; which
// fields the line has is judged on the stored strings.
void PutRecodedPointLine(ByteBuilder* text, const LmkRecord& record, const TextRecoding& recoding) {
  int count = record.type == kLmkExtendedPoint ? PointLineStringCount(record.second, record.third) : 1;
  std::string recoded[3] = {recoding.Recode(record.name), count > 1 ? recoding.Recode(record.second) : "",
                            count > 2 ? recoding.Recode(record.third) : ""};
  std::string_view strings[3] = {recoded[0], recoded[1], recoded[2]};
  char* line = reinterpret_cast<char*>(text->Reserve(PointLineRoom(strings, count)));
  char* end = PutPointLine(line, record.x, record.y, CoordinateUnit::kUnit1e5, strings, count);
  text->Advance(static_cast<std::size_t>(end - line));
}

// The lines of the points of a block of whole, sound records, their strings
// as stored. The write position stays in a local between the records, and
// a point record (the most common kind) goes from its body to its line in
// one pass.
void PutBlockLines(const ByteBuilder& block, ByteBuilder* text) {
  const unsigned char* b = block.data();
  const std::size_t size = block.size();
  text->Reserve(kPointLineRoomMax);
  char* begin = reinterpret_cast<char*>(text->at(0));
  char* line = begin + text->size();
  char* end = line + text->room();  // of the storage
  for (std::size_t p = 0; p < size;) {
    const std::uint8_t type = b[p];
    if (type == kLmkArea) {
      p += kLmkAreaHeadSize;
      continue;
    }
    const std::int32_t recordSize = ReadLe32(b + p + 1);
    const std::size_t length =
        recordSize > kLmkHeadSize ? static_cast<std::size_t>(recordSize) : static_cast<std::size_t>(kLmkHeadSize);
    if (type == kLmkPoint || type == kLmkExtendedPoint) {
      if (end - line < static_cast<std::ptrdiff_t>(kPointLineRoomMax)) {
        text->Truncate(static_cast<std::size_t>(line - begin));
        text->Reserve(kPointLineRoomMax);
        begin = reinterpret_cast<char*>(text->at(0));
        line = begin + text->size();
        end = line + text->room();
      }
      const unsigned char* body = b + p + kLmkHeadSize;
      const std::size_t bodyLength = length - kLmkHeadSize;
      if (type == kLmkPoint && bodyLength >= 8) {
        line = PutNameLine(line, ReadLe32(body), ReadLe32(body + 4), reinterpret_cast<const char*>(body + 8),
                           bodyLength - 8);
      } else {
        LmkRecord record;
        record.type = type;
        DecodePointBody(type, body, bodyLength, &record);
        line = PutPointLine(line, record);
      }
    }
    p += length;
  }
  text->Truncate(static_cast<std::size_t>(line - begin));
}

int DumpLmk(ByteSource* in, TextOutput* out, Counts* counts, WorkerPool& pool, const TextRecoding& recoding) {
  // One reader finds the records in file order and passes them on in
  // blocks; their lines are formed on all threads and written in order.
  // Whatever ends the reading shows once the lines before it are written.
  RecordBlocks blocks(in, counts);
  std::atomic<bool> outputFailed{false};
  FileWorkers workers(pool, in->Size(), RecordBlocks::kBlock);
  ForEachReadInOrder(
      workers.pool(),
      [&](std::size_t, ByteBuilder& block) {
        return !outputFailed.load(std::memory_order_relaxed) && blocks.Next(&block);
      },
      [&](std::size_t, int, ByteBuilder& block, ByteBuilder& text) {
        if (recoding.keepsBytes()) {
          PutBlockLines(block, &text);
          return;
        }
        const unsigned char* b = block.data();
        for (std::size_t p = 0; p < block.size();) {
          LenientHead h = ReadLenientHead(b + p, kLmkHeadSize);
          std::uint8_t type = b[p];
          if (type == kLmkPoint || type == kLmkExtendedPoint) {
            LmkRecord record;
            record.type = type;
            DecodePointBody(type, b + p + kLmkHeadSize, static_cast<std::size_t>(h.length) - kLmkHeadSize,
                            &record);
            PutRecodedPointLine(&text, record, recoding);
          }
          p += static_cast<std::size_t>(h.length);
        }
      },
      [&](std::size_t, const ByteBuilder& text) {
        // A block of areas alone makes no text, and no storage for it.
        if (text.size() > 0) out->Raw(reinterpret_cast<const char*>(text.data()), text.size());
        if (out->failed()) outputFailed.store(true, std::memory_order_relaxed);
      });
  if (out->failed()) return kOutputFailed;
  return ReportLmkFault(Error{blocks.fault(), 0, ""});
}

// Reads LMQ records until the data ends; a truncated record just ends it.
// Returns 0, kOutputFailed or kInputFailed.
int DumpLmq(ByteSource* in, TextOutput* out, Counts* counts, const TextRecoding& recoding) {
  LmqReader reader(in);
  LmqRecord record;
  std::string line, recoded;
  for (;;) {
    Result<bool> next = reader.Next(&record);
    if (!next.ok()) return kInputFailed;
    if (!*next) break;
    if (out->failed()) return kOutputFailed;
    if (record.type == kLmqPoint4 || record.type == kLmqPoint5) {
      // A body too short for both coordinates still gives a line; its missing
      // bytes read as zero.
      LmqPoint point = DecodeLmqPoint(record);
      std::string_view name(point.name, point.nameLength);
      if (!recoding.keepsBytes()) {
        recoded = recoding.Recode(name);
        name = recoded;
      }
      ++counts->pointsWritten;
      line.clear();
      AppendPointLine(&line, point.x, point.y,
                      record.type == kLmqPoint4 ? CoordinateUnit::kUnit1e4 : CoordinateUnit::kUnit1e5,
                      name);
      out->Raw(line);
    } else if (record.type == kLmqDeleted) {
      counts->deletedBytes += static_cast<std::uint32_t>(record.bodyLength + 2);
    } else {
      counts->bytesNotProcessed += static_cast<std::uint32_t>(record.bodyLength + 2);
    }
  }
  return 0;
}

}  // namespace

int ConvertOverlay(const std::string& input, const std::string& output, WorkerPool& pool) {
  return ConvertOverlay(input, output, input, pool);
}

int ConvertOverlay(const std::string& input, const std::string& output, const std::string& openPath,
                   WorkerPool& pool) {
  return ConvertOverlay(input, output, openPath, pool, TextRecoding{});
}

int ConvertOverlay(const std::string& input, const std::string& output, const std::string& openPath,
                   WorkerPool& pool, const TextRecoding& recoding) {
  std::printf("Converting %s -> %s\n", input.c_str(), output.c_str());
  // An existing output is never overwritten; this test comes before anything
  // else. Anything of that name counts: a link, a dangling one too, or a
  // file this user cannot read.
  if (NameTaken(output)) {
    std::printf("\tAlready exists: %s\n", output.c_str());
    return kOutputExists;
  }
  FileSource in;
  // Neither a directory nor a device nor a socket opens: /dev/zero would
  // never end. A pipe is read as a stream.
  if (in.Open(openPath)) {
    std::printf("Can't open %s\n", input.c_str());
    return kStatusFileError;
  }
  TextOutput out;
  if (!out.Open(output)) {
    std::printf("Can't write to %s\n", output.c_str());
    return kStatusFileError;
  }

  Counts counts;
  bool lmq = NamesLmqOverlay(input);
  out.Raw("; Readable locations in ");
  out.Text(input);
  out.Raw("\r\n;\r\n; Longitude,    Latitude, \"Name\"\r\n"
          "; ========== ============ ==================================================\r\n\r\n");
  int status = lmq ? DumpLmq(&in, &out, &counts, recoding) : DumpLmk(&in, &out, &counts, pool, recoding);
  in.Close();
  // The text written so far is removed with the temporary file as `out` goes.
  if (status == kInputFailed) {
    std::printf("Can't read %s\n", input.c_str());
    return kStatusFileError;
  }
  if (status == 0) {
    char summary[160];
    int n = std::snprintf(summary, sizeof(summary),
                          "\r\n; %ld record written, %ld deleted bytes ignored, %ld bytes not processed\r\n",
                          static_cast<long>(static_cast<std::int32_t>(counts.pointsWritten)),
                          static_cast<long>(static_cast<std::int32_t>(counts.deletedBytes)),
                          static_cast<long>(static_cast<std::int32_t>(counts.bytesNotProcessed)));
    out.Raw(summary, static_cast<std::size_t>(n));
  }
  // A record fault found first keeps its own status.
  int writeFailure = status == 0 || status == kOutputFailed ? kStatusFileError : status;
  if (!out.Close() || status == kOutputFailed) {
    std::printf("Can't write to %s\n", output.c_str());
    return writeFailure;
  }
  // The text goes in place whole, also after a record fault, which leaves
  // the lines read before it.
  switch (out.Install()) {
    case InstallResult::kInstalled:
      return status;
    case InstallResult::kNameTaken:
      // Another run made the name meanwhile: its file stays, ours goes.
      std::printf("\tAlready exists: %s\n", output.c_str());
      return IsFatalStatus(status) ? status : kOutputExists;
    case InstallResult::kNotDurable:
      // In place but perhaps not after a power cut: this run's text goes,
      // so that a later run converts again.
      RemoveFile(output);
      break;
    case InstallResult::kWriteFailed:
    case InstallResult::kMoveFailed:
      break;
  }
  std::printf("Can't write to %s\n", output.c_str());
  return writeFailure;
}

}  // namespace lmk
