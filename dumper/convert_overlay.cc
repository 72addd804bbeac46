#include "dumper/convert_overlay.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "dumper/text_output.h"
#include "lib/byte_order.h"
#include "lib/degree_text.h"
#include "lib/file_reader.h"
#include "lmk/lmk_record.h"
#include "lmk/lmq_reader.h"
#include "lmk/overlay_kind.h"
#include "lib/platform/platform.h"

namespace lmk {

namespace {

constexpr std::int64_t kLmkMaxBody = 4096;

// Reader outcome besides the fatal record statuses: the output failed.
constexpr int kOutputFailed = 2;

const char kEndOfFileMessage[] = "Unexpected end-of-file: file not completely processed...\n";

// The counts of one conversion. Signed 32-bit counters that wrap as such;
// kept unsigned so that wrapping is defined.
struct Counts {
  std::uint32_t pointsWritten = 0;
  std::uint32_t deletedBytes = 0;
  std::uint32_t bytesNotProcessed = 0;
};

// The strings of a body start at byte 8. Each ends at its zero byte or at the
// end of the body; one that would start at or past the end is empty.
class BodyStrings {
 public:
  BodyStrings(const unsigned char* body, std::size_t length)
      : body_(reinterpret_cast<const char*>(body)), length_(length), next_(8) {}

  std::string_view Next() {
    if (next_ >= length_) return std::string_view();
    const char* start = body_ + next_;
    std::size_t room = length_ - next_;
    const void* zero = std::memchr(start, 0, room);
    std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - start) : room;
    next_ += n + 1;
    return std::string_view(start, n);
  }

 private:
  const char* body_;
  std::size_t length_;
  std::size_t next_;
};

// A further string is worth a field unless it is empty or a single blank.
bool Qualifies(std::string_view s) { return !s.empty() && s != " "; }

// One point line: "%10.5f , %10.5f , \"%s\"" with one " , \"%s\"" more for
// each further string, then the line end.
void WritePointLine(TextOutput* out, std::int32_t x, std::int32_t y, bool tenthousandths,
                    const std::string_view* strings, int count) {
  char numbers[2 * kDegreeTextMax + 8];
  auto format = tenthousandths ? FormatDegrees4 : FormatDegrees5;
  std::size_t n = format(x, numbers);
  std::memcpy(numbers + n, " , ", 3);
  n += 3;
  n += format(y, numbers + n);
  std::memcpy(numbers + n, " , \"", 4);
  n += 4;
  out->Raw(numbers, n);
  for (int i = 0; i < count; ++i) {
    if (i > 0) out->Raw("\" , \"", 5);
    out->Text(strings[i]);
  }
  out->Raw("\"\r\n", 3);
}

// Reads LMK records until the file ends. Returns 0 when the summary is due,
// kOutputFailed, or a fatal record status (its message printed).
int DumpLmk(FileReader* in, TextOutput* out, Counts* counts) {
  unsigned char body[kLmkMaxBody + 2];
  for (;;) {
    if (out->failed()) return kOutputFailed;
    int type = in->ReadByte();
    if (type < 0) return 0;
    // The record's size and the length of the body that follows its head.
    std::int64_t size, bodyLength;
    if (type == kLmkArea) {
      // The area's size field and box are not needed: its records follow in turn.
      size = 21;
      bodyLength = 20;
    } else {
      unsigned char field[4];
      if (in->Read(field, 4) != 4) {
        std::fputs(kEndOfFileMessage, stdout);
        return kStatusEndInSize;
      }
      size = ReadLe32(field);
      bodyLength = size - 5;
    }
    if (type == kLmkPoint && size < 14) {
      std::fputs("Record type 2 less than 14 bytes!\n", stdout);
      return kStatusShortPoint;
    }
    if (type == kLmkExtendedPoint && size < 16) {
      std::fputs("Record type 3 less than 16 bytes!\n", stdout);
      return kStatusShortExtended;
    }
    if (bodyLength > 0) {
      if (bodyLength > kLmkMaxBody) {
        std::fputs("Error: record too large for this version of LmkText\n", stdout);
        return kStatusRecordTooLarge;
      }
      std::size_t length = static_cast<std::size_t>(bodyLength);
      if (in->Read(body, length) != length) {
        std::fputs(kEndOfFileMessage, stdout);
        return 0;
      }
      body[length] = 0;
      body[length + 1] = 0;
    }
    switch (type) {
      case kLmkDeleted:
        counts->deletedBytes += static_cast<std::uint32_t>(size);
        break;
      case kLmkArea:
        counts->bytesNotProcessed += 21;
        break;
      case kLmkPoint:
      case kLmkExtendedPoint: {
        // Both minimum sizes leave at least 9 body bytes: the coordinates are there.
        BodyStrings strings(body, static_cast<std::size_t>(bodyLength));
        std::string_view fields[3];
        fields[0] = strings.Next();
        int count = 1;
        if (type == kLmkExtendedPoint) {
          fields[1] = strings.Next();
          fields[2] = strings.Next();
          count = Qualifies(fields[2]) ? 3 : Qualifies(fields[1]) ? 2 : 1;
        }
        ++counts->pointsWritten;
        WritePointLine(out, ReadLe32(body), ReadLe32(body + 4), false, fields, count);
        break;
      }
      default:
        std::fputs("Record type unknown in this version of LmkText\n", stdout);
        return kStatusUnknownType;
    }
  }
}

// Reads LMQ records until the data ends; a truncated record just ends it.
// Returns 0 or kOutputFailed.
int DumpLmq(FileReader* in, TextOutput* out, Counts* counts) {
  LmqReader reader(in);
  LmqRecord record;
  while (reader.Next(&record)) {
    if (out->failed()) return kOutputFailed;
    if (record.type == kLmqPoint4 || record.type == kLmqPoint5) {
      // A body too short for both coordinates still gives a line; its missing
      // bytes read as zero.
      LmqPoint point = DecodeLmqPoint(record);
      std::string_view name(point.name, point.nameLength);
      ++counts->pointsWritten;
      WritePointLine(out, point.x, point.y, record.type == kLmqPoint4, &name, 1);
    } else if (record.type == kLmqDeleted) {
      counts->deletedBytes += static_cast<std::uint32_t>(record.bodyLength + 2);
    } else {
      counts->bytesNotProcessed += static_cast<std::uint32_t>(record.bodyLength + 2);
    }
  }
  return 0;
}

}  // namespace

int ConvertOverlay(const std::string& input, const std::string& output) {
  return ConvertOverlay(input, output, input);
}

int ConvertOverlay(const std::string& input, const std::string& output, const std::string& openPath) {
  std::printf("Converting %s -> %s\n", input.c_str(), output.c_str());
  // An existing output is never overwritten; this test comes before anything else.
  if (std::FILE* existing = OpenFile(output, "rb")) {
    std::fclose(existing);
    std::printf("\tAlready exists: %s\n", output.c_str());
    return kOutputExists;
  }
  FileReader in;
  // A directory opens for reading on some systems but holds no bytes to read.
  if (KindOfPath(openPath) == PathKind::kDirectory || !in.Open(openPath)) {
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
  int status = lmq ? DumpLmq(&in, &out, &counts) : DumpLmk(&in, &out, &counts);
  if (status == 0) {
    char summary[160];
    int n = std::snprintf(summary, sizeof(summary),
                          "\r\n; %ld record written, %ld deleted bytes ignored, %ld bytes not processed\r\n",
                          static_cast<long>(static_cast<std::int32_t>(counts.pointsWritten)),
                          static_cast<long>(static_cast<std::int32_t>(counts.deletedBytes)),
                          static_cast<long>(static_cast<std::int32_t>(counts.bytesNotProcessed)));
    out.Raw(summary, static_cast<std::size_t>(n));
  }
  bool written = out.Close() && status != kOutputFailed;
  in.Close();
  if (!written) {
    std::printf("Can't write to %s\n", output.c_str());
    // The text was made by this run and is incomplete: left in place it would
    // pass for a conversion and stop the next one ("Already exists").
    RemoveFile(output);
    // A record fault found first keeps its own status.
    return status == 0 || status == kOutputFailed ? kStatusFileError : status;
  }
  return status;
}

}  // namespace lmk
