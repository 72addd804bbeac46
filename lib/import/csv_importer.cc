#include "lib/import/csv_importer.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/build/category_entry.h"
#include "lib/build/degree_units.h"
#include "lib/import/column_aliases.h"
#include "lib/import/csv_header.h"
#include "lib/import/line_chunks.h"
#include "lib/import/point_collector.h"
#include "lib/import/string_recoder.h"
#include "lib/io/byte_builder.h"
#include "lib/parallel/ordered_pieces.h"
#include "lib/text/poi_fields.h"

LMK_BEGIN_NAMESPACE

namespace {

// Input is read in chunks of whole lines of about this size, parsed on all
// threads and joined in input order.
constexpr std::size_t kChunkBytes = 1 << 20;
// A batch of one chunk holds strings no longer than the chunk and the
// record it carried over; larger batches go into the table part by part.
constexpr std::size_t kBatchStringBytes = 1 << 20;
static_assert(kBatchStringBytes + kMaxEntrySize <= RecordTable::kMostRoomStrings);

enum SkipReason : unsigned char { kNoLongitude, kNoLatitude, kInvalid, kTooLong };
constexpr const char* kReasons[] = {"no longitude", "no latitude", "invalid coordinates",
                                    "point too long for an overlay record"};

// Which cells of a row give what.
struct CsvLayout {
  char delimiter = ',';
  std::size_t longitude = 0, latitude = 0;
  std::vector<std::size_t> strings[3];  // the columns to try for each string, in order
  bool decimalComma = false;            // "4,5" is 4.5 in the coordinate cells
  bool special[256] = {};               // the bytes that end a run of a cell's bytes
};

bool Blank(std::string_view text) {
  for (char c : text) {
    if (!IsPoiSpace(c)) return false;
  }
  return true;
}

// A string that the conversion into the overlay's encoding changed or
// found not to be UTF-8: its report is made again in turn, when its row's
// number is known.
struct Reported {
  std::uint32_t row;  // within the piece
  std::string text;
};

// Turns the rows of one piece of input into points, skip messages and the
// strings to report, all numbered from the piece's first row.
class RowMaker {
 public:
  RowMaker(const CsvLayout& layout, const StringRecoder& recoder) : layout_(layout), recoder_(recoder) {}

  void Clear() {
    batches_.resize(1);
    batches_[0].Clear();
    skips_.Clear();
    reported_.clear();
    rows_ = 0;
  }

  void Row(const std::vector<std::string_view>& cells) {
    std::uint32_t row = rows_++;
    if (RowBlank(cells)) return;
    auto cell = [&](std::size_t i) -> std::optional<std::string_view> {
      if (i >= cells.size()) return std::nullopt;
      return cells[i];
    };
    std::optional<std::string_view> lon = cell(layout_.longitude), lat = cell(layout_.latitude);
    if (!lon || Blank(*lon)) return Skip(row, kNoLongitude);
    if (!lat || Blank(*lat)) return Skip(row, kNoLatitude);
    if (layout_.decimalComma) {
      lon = WithDecimalPoint(*lon, &coordinate_[0]);
      lat = WithDecimalPoint(*lat, &coordinate_[1]);
    }
    double x = 0, y = 0;
    std::int32_t ux = 0, uy = 0;
    if (!ReadCoordinateText(*lon, &x) || !ReadCoordinateText(*lat, &y) ||
        !(x > -180 && x < 180 && y > -90 && y < 90) || !UnitsInside(x, kLongitudeUnitsLimit, &ux) ||
        !UnitsInside(y, kLatitudeUnitsLimit, &uy)) {
      return Skip(row, kInvalid);
    }
    std::string_view stored[3];
    for (int f = 0; f < 3; ++f) {
      std::string_view text;
      for (std::size_t i : layout_.strings[f]) {
        if (i < cells.size() && !Blank(cells[i])) {
          text = cells[i];
          break;
        }
      }
      // Printable ASCII, the usual case, is stored as it is in every
      // encoding: one look at each byte.
      if (Plain(text)) {
        stored[f] = text;
        continue;
      }
      text = Cleaned(text, &clean_[f]);
      stored[f] = recoder_.Recode(text, row, &room_[f], &scratch_);
      if (!scratch_.empty()) {
        reported_.push_back({row, std::string(text)});
        scratch_.Clear();
      }
    }
    while (!stored[0].empty() && IsPoiSpace(stored[0].back())) stored[0].remove_suffix(1);
    if (!EntryFits(stored[0], stored[1], stored[2])) return Skip(row, kTooLong);
    if (batches_.back().stringBytes() >= kBatchStringBytes) {
      batches_.emplace_back();
    }
    batches_.back().Add(ux, uy, stored[0], stored[1], stored[2]);
  }

  std::uint32_t rows() const { return rows_; }

  // In input order, with `rowsBefore` the number of the row before the
  // piece's first: the points' room in the table, the messages, the
  // strings' reports. The batches are filled in afterwards.
  void Place(ImportedPoints* points, std::int64_t rowsBefore, const MessageSink& sink, RecodingReport* report,
             std::vector<RecordTable::Room>* rooms) const {
    rooms->clear();
    for (const PointBatch& batch : batches_) rooms->push_back(batch.Place(points));
    const unsigned char* p = skips_.data();
    const unsigned char* end = p + skips_.size();
    for (; p < end; p += 5) {
      std::uint32_t row;
      std::memcpy(&row, p, 4);
      SendLine(sink, "Skipping row %lld: %s\n", static_cast<long long>(rowsBefore + row + 1), kReasons[p[4]]);
    }
    std::string room;
    for (const Reported& r : reported_) recoder_.Recode(r.text, rowsBefore + r.row + 1, &room, report);
  }

  void Fill(ImportedPoints* points, const std::vector<RecordTable::Room>& rooms) const {
    for (std::size_t i = 0; i < batches_.size(); ++i) batches_[i].Fill(points, rooms[i]);
  }

 private:
  static bool RowBlank(const std::vector<std::string_view>& cells) {
    for (std::string_view cell : cells) {
      if (!Blank(cell)) return false;
    }
    return true;
  }

  static std::string_view WithDecimalPoint(std::string_view text, std::string* room) {
    if (text.find(',') == std::string_view::npos) return text;
    room->assign(text);
    for (char& c : *room) {
      if (c == ',') c = '.';
    }
    return *room;
  }

  // Whether every byte of `text` is printable ASCII (0x20 to 0x7E); eight
  // bytes at a time.
  static bool Plain(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      // A byte below 0x20, or one of 0x7F and above.
      if ((((w - 0x20 * kOnes) & ~w) | ((w + kOnes) | w)) & kHighs) return false;
    }
    unsigned char odd = 0;
    for (; n > 0; ++p, --n) odd |= static_cast<unsigned char>(static_cast<unsigned char>(*p) - 0x20) >= 0x5F;
    return !odd;
  }

  // CR, LF and tab become a space: an overlay string is one line of POI
  // text when written out again.
  static std::string_view Cleaned(std::string_view text, std::string* room) {
    bool clean = true;
    for (char c : text) clean = clean && c != '\r' && c != '\n' && c != '\t';
    if (clean) return text;
    room->assign(text);
    for (char& c : *room) {
      if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    }
    return *room;
  }

  void Skip(std::uint32_t row, SkipReason reason) {
    unsigned char bytes[5];
    std::memcpy(bytes, &row, 4);
    bytes[4] = reason;
    skips_.Append(bytes, 5);
  }

  const CsvLayout& layout_;
  const StringRecoder& recoder_;
  std::vector<PointBatch> batches_{1};
  ByteBuilder skips_;  // row (4 bytes) and reason (1 byte) of each skipped row
  std::vector<Reported> reported_;
  RecodingReport scratch_;
  std::string room_[3], clean_[3], coordinate_[2];
  std::uint32_t rows_ = 0;
};

// Parses the records of `data` from its start, which is taken to be the
// start of a record, outside quotes, and hands each to `maker`. A record
// ends at a line feed outside quotes, or, when `final`, at the end of the
// data. Returns the length of the records parsed; the rest is a record not
// yet ended, to be continued by the next piece. A cell is seen in place
// where it can be: unquoted, or quoted as a whole with no "" inside; any
// other is written, its quotes taken away, into `out` (as many bytes as
// `data`), at the cell's own offset, since it never grows.
std::size_t ParseRecords(const char* data, std::size_t size, bool final, const CsvLayout& layout, char* out,
                         RowMaker* maker) {
  std::vector<std::string_view> cells;
  const char* p = data;
  const char* end = data + size;
  const char delimiter = layout.delimiter;
  // Whether a cell's bytes stop at `q`: a delimiter, a line end or the end.
  auto stops = [&](const char* q) {
    return q == end || *q == delimiter || *q == '\n' || (*q == '\r' && (q + 1 == end || q[1] == '\n'));
  };
  while (p < end) {
    const char* start = p;
    cells.clear();
    for (;;) {  // one cell
      const char* first = p;
      bool seen = false;
      if (p < end && *p == '"') {
        const char* q = static_cast<const char*>(std::memchr(p + 1, '"', static_cast<std::size_t>(end - p - 1)));
        if (q && stops(q + 1)) {
          cells.emplace_back(p + 1, static_cast<std::size_t>(q - p - 1));
          p = q + 1;
          seen = true;
        }
      } else {
        while (p < end && !layout.special[static_cast<unsigned char>(*p)]) ++p;
        if (stops(p)) {
          cells.emplace_back(first, static_cast<std::size_t>(p - first));
          seen = true;
        } else {
          p = first;
        }
      }
      if (!seen) {
        char* w = out + (first - data);
        char* cell = w;
        bool quoted = false;
        while (p < end) {
          char c = *p;
          if (c == '"') {
            if (quoted && p + 1 < end && p[1] == '"') {
              *w++ = '"';
              p += 2;
            } else {
              quoted = !quoted;
              ++p;
            }
            continue;
          }
          if (!quoted && stops(p)) break;
          *w++ = c;
          ++p;
        }
        if (quoted && !final) return static_cast<std::size_t>(start - data);
        cells.emplace_back(cell, static_cast<std::size_t>(w - cell));
      }
      // p stands at what ended the cell.
      if (p < end && *p == delimiter) {
        ++p;
        continue;
      }
      if (p < end && *p == '\r') ++p;
      if (p < end) {
        ++p;  // the line feed
        break;
      }
      if (!final) return static_cast<std::size_t>(start - data);
      break;
    }
    maker->Row(cells);
  }
  return size;
}

// The length of the end of a record whose start was in an earlier piece
// and which stood inside quotes there: up to and including the first line
// feed outside quotes. None when the record goes on past `text`.
std::optional<std::size_t> RestOfQuotedRecord(std::string_view text) {
  bool quoted = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    else if (text[i] == '\n' && !quoted) return i + 1;
  }
  return std::nullopt;
}

// Reads the header: the first record after the preamble lines. Empty when
// the input holds none.
std::string ReadHeader(FileReader* input) {
  if (input->Peek(3) == "\xEF\xBB\xBF") {
    char bom[3];
    input->Read(bom, 3);
  }
  std::string header, line;
  while (input->ReadLine(&line)) {
    if (header.empty() && IsCsvPreambleLine(line)) continue;
    header += line;
    if (CsvRecordLength(header)) break;
  }
  return header;
}

std::string Joined(const std::vector<std::string>& cells) {
  std::string joined;
  for (const std::string& cell : cells) {
    if (!joined.empty()) joined += ", ";
    joined += cell;
  }
  return joined;
}

}  // namespace

bool ImportCsv(const std::string& inputName, FileReader* input, const ImportOptions& options,
               ImportedPoints* points, WorkerPool& workers, const MessageSink& sink) {
  std::string header = ReadHeader(input);
  std::string_view record = header;
  CsvLayout layout;
  layout.delimiter = FindCsvDelimiter(record);
  layout.decimalComma = layout.delimiter != ',';
  for (char c : {layout.delimiter, '"', '\n', '\r'}) layout.special[static_cast<unsigned char>(c)] = true;
  std::vector<std::string> cells = SplitCsvCells(record, layout.delimiter);
  for (PointField field : {PointField::kLongitude, PointField::kLatitude}) {
    std::vector<std::string> names = ColumnsToTry(options.columns, field);
    std::optional<std::size_t> column = FindColumn(cells, names);
    if (!column) {
      SendLine(sink, "Error, no column %s (found: %s)\n", names.front().c_str(), Joined(cells).c_str());
      return false;
    }
    (field == PointField::kLongitude ? layout.longitude : layout.latitude) = *column;
  }
  const PointField kStrings[3] = {PointField::kName, PointField::kSecond, PointField::kThird};
  for (int f = 0; f < 3; ++f) {
    for (const std::string& name : ColumnsToTry(options.columns, kStrings[f])) {
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (NamesColumn(cells[i], name)) layout.strings[f].push_back(i);
      }
    }
  }

  const StringRecoder recoder(options.input ? *options.input : TextEncoding{true}, options.overlay);
  RecodingReport report;
  const std::int32_t before = points->bounds.count;

  FileWorkers fileWorkers(workers, input->Length(), kChunkBytes);
  WorkerPool& pool = fileWorkers.pool();
  struct Worker {
    RowMaker maker;
    std::vector<char> out;
    std::vector<RecordTable::Room> rooms;
  };
  std::vector<Worker> perWorker;
  perWorker.reserve(static_cast<std::size_t>(pool.threads()));
  for (int i = 0; i < pool.threads(); ++i) perWorker.push_back({RowMaker(layout, recoder), {}, {}});
  // A record that a piece left unended; the next piece is then parsed in
  // its turn, from the record's start, since it did not begin outside
  // quotes as its worker took it to.
  std::string carry;
  std::int64_t rowsBefore = 1;  // the header
  Worker alone{RowMaker(layout, recoder), {}, {}};
  auto parseAlone = [&](const char* data, std::size_t size, bool final) {
    if (alone.out.size() < size) alone.out.resize(size);
    return ParseRecords(data, size, final, layout, alone.out.data(), &alone.maker);
  };
  auto takeAlone = [&] {
    alone.maker.Place(points, rowsBefore, sink, &report, &alone.rooms);
    alone.maker.Fill(points, alone.rooms);
    rowsBefore += alone.maker.rows();
  };

  LineChunks chunks(input, kChunkBytes);
  PieceTurns turns;
  ForEachReadInOrder(
      pool, [&](std::size_t, ByteBuilder& chunk) { return chunks.Next(&chunk); },
      [&](std::size_t i, int index, ByteBuilder& chunk, ByteBuilder&) {
        Worker& w = perWorker[static_cast<std::size_t>(index)];
        const char* data = reinterpret_cast<const char*>(chunk.data());
        if (w.out.size() < chunk.size()) w.out.resize(chunk.size());
        w.maker.Clear();
        std::size_t parsed = ParseRecords(data, chunk.size(), false, layout, w.out.data(), &w.maker);
        bool taken = false;
        turns.InTurn(i, [&] {
          if (carry.empty()) {
            w.maker.Place(points, rowsBefore, sink, &report, &w.rooms);
            rowsBefore += w.maker.rows();
            carry.assign(data + parsed, chunk.size() - parsed);
            taken = true;
            return;
          }
          std::string_view text(data, chunk.size());
          std::optional<std::size_t> rest = RestOfQuotedRecord(text);
          if (!rest) {
            carry.append(text);
            return;
          }
          carry.append(text.substr(0, *rest));
          alone.maker.Clear();
          parseAlone(carry.data(), carry.size(), true);
          text.remove_prefix(*rest);
          std::size_t done = parseAlone(text.data(), text.size(), false);
          carry.assign(text.substr(done));
          takeAlone();
        });
        if (taken) w.maker.Fill(points, w.rooms);
      },
      [](std::size_t, const ByteBuilder&) {});
  if (!carry.empty()) {
    alone.maker.Clear();
    parseAlone(carry.data(), carry.size(), true);
    takeAlone();
  }
  if (input->readError()) {
    SendLine(sink, "Error, could not read input file %s\n", inputName.c_str());
    return false;
  }
  SendLine(sink, "%d locations successfully read\n", points->bounds.count - before);
  report.Send(sink, "row", options.overlay.Name());
  return true;
}

LMK_END_NAMESPACE
