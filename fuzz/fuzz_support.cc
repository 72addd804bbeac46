/*
 * Works out from raw bytes what an import or a conversion to text must give, so that a fuzz target
 * can compare it with the real result. CheckDumpOf shows the whole path: it writes the input into
 * a scratch directory, converts it, and holds status and text against ExpectedDump, which walks
 * the records itself and builds its text from Header, PointLine and Summary. The import side is
 * less independent: ExpectedTextPoints takes line parsing and rounding from the library, and
 * ExpectedLmqPoints the world limits and name casing. A mismatch ends in Fail, which aborts the
 * process.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "lib/import/lmq_importer.h"
#include "lib/import/text_importer.h"
#include "dumper/convert_overlay.h"
#include "lib/build/degree_units.h"
#include "lmk/poi_line.h"

namespace lmk::fuzz {

namespace {

std::int32_t Le32(const unsigned char* p) {
  // The bytes are widened to unsigned before shifting, since a top byte of 128 or more shifted by
  // 24 does not fit a signed int.
  std::uint32_t u = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                    static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return static_cast<std::int32_t>(u);
}

void RemoveTree(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link is unlinked itself and the directory it points
  // to keeps its contents.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
          RemoveTree(path + "/" + e->d_name);
        }
      }
      closedir(dir);
    }
    // rmdir removes only an empty directory, so the entries have to go first. Failures on the way
    // are ignored.
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// The string that starts at `from` in a body of `length` bytes: up to its
// zero byte or the end of the body; empty when it would start at the end or
// past it. `from` moves past the zero byte.
std::string BodyString(const std::string& body, std::size_t* from) {
  // The offset may stand one past the end after a string without a zero byte, hence the comparison
  // with >=. For a 14-byte body holding 8 coordinate bytes and "AB", zero, "CD", zero, calls from
  // offset 8 give "AB" (next 11), "CD" (next 14) and then an empty string.
  if (*from >= body.size()) return std::string();
  std::size_t zero = body.find('\0', *from);
  std::size_t end = zero == std::string::npos ? body.size() : zero;
  std::string s = body.substr(*from, end - *from);
  *from = end + 1;
  return s;
}

// Text as the dumper's output writes it: every line feed as "\r\n".
std::string TextBytes(const std::string& s) {
  std::string out;
  for (char c : s) {
    // A carriage return already in the text stays, so "\r\n" comes out as "\r\r\n".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string Header(const std::string& inputName) {
  return "; Readable locations in " + TextBytes(inputName) +
         "\r\n;\r\n; Longitude,    Latitude, \"Name\"\r\n"
         "; ========== ============ ==================================================\r\n\r\n";
}

std::string Summary(std::uint32_t points, std::uint32_t deleted, std::uint32_t notProcessed) {
  char line[160];
  // The counts are kept modulo 2^32 and shown as signed 32-bit numbers: a count of 4294967295
  // prints as -1.
  std::snprintf(line, sizeof(line),
                "\r\n; %ld record written, %ld deleted bytes ignored, %ld bytes not processed\r\n",
                static_cast<long>(static_cast<std::int32_t>(points)),
                static_cast<long>(static_cast<std::int32_t>(deleted)),
                static_cast<long>(static_cast<std::int32_t>(notProcessed)));
  return line;
}

std::string PointLine(std::int32_t x, std::int32_t y, double scale,
                      const std::vector<std::string>& strings) {
  char numbers[80];
  // Each number is padded to ten characters with five decimals: 1234567 at scale 0.00001 gives "
  // 12.34567". Larger values widen the field and are not cut.
  std::snprintf(numbers, sizeof(numbers), "%10.5f , %10.5f", static_cast<double>(x) * scale,
                static_cast<double>(y) * scale);
  std::string line = numbers;
  for (const std::string& s : strings) line += " , " + test::Quoted(TextBytes(s));
  line += "\r\n";
  return line;
}

// A string of exactly one space counts as absent, while two spaces count as text.
bool Qualifies(const std::string& s) { return !s.empty() && s != " "; }

// The strings an extended point record's line shows.
std::vector<std::string> ExtendedFields(const std::string& name, const std::string& second,
                                        const std::string& third) {
  // The third string is tested first because it holds the second one's place: with an empty second
  // and "x" as third, the line still shows all three, the middle one as an empty pair of quotes.
  if (Qualifies(third)) return {name, second, third};
  if (Qualifies(second)) return {name, second};
  return {name};
}

}  // namespace

void Fail(const std::string& what) {
  std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void SilenceStdout() {
  if (!std::freopen("/dev/null", "w", stdout)) Fail("cannot silence standard output");
}

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lmk_fuzz_XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer with its
  // own zero byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) Fail("cannot create a scratch directory");
  path_ = buffer.data();
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

std::vector<std::string> ScratchDir::Names() const {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path_.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(dir);
  }
  // readdir gives names in no fixed order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, with no failure raised. Use Exists
  // where the difference matters.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write " + path);
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat also succeeds for a symbolic link whose target is gone, so such a link counts as
  // existing.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<test::TestPoint> ExpectedTextPoints(const std::string& bytes) {
  std::vector<test::TestPoint> points;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t feed = bytes.find('\n', at);
    // The line keeps its line feed, and a last line without one runs to the end of the bytes.
    std::size_t end = feed == std::string::npos ? bytes.size() : feed + 1;
    PoiLine parsed = ParsePoiLine(std::string_view(bytes).substr(at, end - at));
    at = end;
    if (!parsed.IsPoint()) continue;
    std::int32_t x, y;
    if (!UnitsInside(parsed.longitude(), kLongitudeUnitsLimit, &x) ||
        !UnitsInside(parsed.latitude(), kLatitudeUnitsLimit, &y)) {
      continue;  // rounds onto the world's edge
    }
    test::TestPoint point{x, y, std::string(parsed.name()), std::string(parsed.second()),
                          std::string(parsed.third())};
    if (EntrySize(point) <= 1024) points.push_back(point);
  }
  return points;
}

std::vector<test::TestPoint> ExpectedLmqPoints(const std::string& bytes, int* skipped) {
  std::vector<test::TestPoint> points;
  if (skipped) *skipped = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size(), at = 0;
  while (n - at >= 2) {
    int type = b[at] & 0x0F;
    // The high four bits of the first byte are the upper part of the length: bytes 0x21 0x05 mean
    // type 1 and 2 * 256 + 5 = 517 body bytes.
    std::size_t length = static_cast<std::size_t>(b[at] >> 4) * 256 + b[at + 1];
    // A record cut off by the end of the file ends the walk, and the points before it stand. This
    // also keeps the offset from passing n, on which the unsigned subtraction in the loop
    // condition relies.
    if (n - at - 2 < length) break;
    const unsigned char* body = b + at + 2;
    at += 2 + length;
    if ((type != 1 && type != 11) || length < 8) continue;
    // 64 bits are needed for the scaling below: 300,000,000 times ten no longer fits in 32.
    std::int64_t x = Le32(body), y = Le32(body + 4);
    if (type == 1) {
      x *= 10;
      y *= 10;
    }
    if (!InsideWorld(x, y)) {
      if (skipped) ++*skipped;
      continue;
    }
    std::string name(reinterpret_cast<const char*>(body + 8), length - 8);
    name = name.substr(0, name.find('\0'));
    if (name.size() > 1013) continue;  // its entry would pass 1,024 bytes
    std::vector<char> cased(name.begin(), name.end());
    cased.push_back('\0');
    NormalizeNameCase(cased.data());
    points.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), cased.data(), "", ""});
  }
  return points;
}

std::int64_t EntrySize(const test::TestPoint& p) {
  // A name of 1,013 bytes with two empty strings gives 8 + 1,013 + 3 = 1,024, the largest entry
  // kept. The name limit in ExpectedLmqPoints is this sum worked backwards, so the two must change
  // together.
  return 8 + static_cast<std::int64_t>(p.name.size() + p.second.size() + p.third.size()) + 3;
}

CategoryFile ImportedCategory(const ImportedPoints& imported) {
  CategoryFile file;
  const RecordTable& table = *imported.table;
  for (std::int32_t i = 0; i < table.count(); ++i) {
    test::TestPoint p;
    p.x = table.entry(i).x;
    p.y = table.entry(i).y;
    const char* s = table.RecordStrings(i);
    // The three strings lie one after the other, each with its zero byte, so the next begins one
    // past the length of the last. An empty string still takes one byte.
    for (std::string* field : {&p.name, &p.second, &p.third}) {
      *field = s;
      s += field->size() + 1;
    }
    file.points.push_back(p);
  }
  file.count = imported.bounds.count;
  const BoundingBox& b = imported.bounds.box;
  file.box = {b.east, b.north, b.west, b.south};
  return file;
}

test::LmkBox ImportBox(const std::vector<test::TestPoint>& points) {
  test::LmkBox box;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const test::TestPoint& p = points[i];
    if (i == 0) {
      // Only the first point gets the margin. Points (10, 20) and (11, 5) give west 9, east 11,
      // south 5 and north 21, so the second lies exactly on the east and south edges.
      box = {p.x + 1, p.y + 1, p.x - 1, p.y - 1};
      continue;
    }
    box.west = std::min(box.west, p.x);
    box.east = std::max(box.east, p.x);
    box.south = std::min(box.south, p.y);
    box.north = std::max(box.north, p.y);
  }
  return box;
}

std::string ExpectedDump(const std::string& inputName, const std::string& bytes, bool lmq,
                         int* status) {
  std::string text = Header(inputName);
  std::uint32_t points = 0, deleted = 0, notProcessed = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size(), at = 0;
  *status = 0;
  if (lmq) {
    while (n - at >= 2) {
      int type = b[at] & 0x0F;
      std::size_t length = static_cast<std::size_t>(b[at] >> 4) * 256 + b[at + 1];
      // A cut-off record is no error here: the text still gets its summary and the status stays 0.
      if (n - at - 2 < length) break;
      std::string body = bytes.substr(at + 2, length);
      at += 2 + length;
      if (type == 1 || type == 11) {
        // Unlike ExpectedLmqPoints, the dump shows points with bodies under 8 bytes, their missing
        // coordinate bytes read as zero: a 4-byte body gives its x, a y of 0 and an empty name.
        // The name is taken from the unpadded body.
        std::string padded = body + std::string(8, '\0');
        std::size_t from = 8;
        std::string name = BodyString(body, &from);
        const auto* p = reinterpret_cast<const unsigned char*>(padded.data());
        text += PointLine(Le32(p), Le32(p + 4), type == 1 ? 0.0001 : 0.00001, {name});
        ++points;
      } else if (type == 0) {
        deleted += static_cast<std::uint32_t>(length + 2);
      } else {
        notProcessed += static_cast<std::uint32_t>(length + 2);
      }
    }
    return text + Summary(points, deleted, notProcessed);
  }
  while (at < n) {
    int type = b[at++];
    std::int64_t size, bodyLength;
    if (type == 1) {
      size = 21;
      bodyLength = 20;
    } else {
      // The fatal statuses return the text so far without a summary line. Their order matters,
      // since a record can break several rules and the first one tested decides the status.
      if (n - at < 4) {
        *status = -11;
        return text;
      }
      size = Le32(b + at);
      at += 4;
      // The size field counts the type byte and itself, 5 bytes in all.
      bodyLength = size - 5;
    }
    // These minimums leave at least 9 and 11 body bytes, so the coordinates of a point record can
    // be read below without another length check.
    if ((type == 2 && size < 14) || (type == 3 && size < 16)) {
      *status = type == 2 ? -12 : -13;
      return text;
    }
    std::string body;
    // For other types a size of 5 or less, even a negative one, means no body, and the walk goes
    // on right after the size field.
    if (bodyLength > 0) {
      if (bodyLength > 4096) {
        *status = -5;
        return text;
      }
      // A body cut off by the end of the file leads to the summary with status 0, even for an
      // unknown type, because the type is judged only after the body is read.
      if (n - at < static_cast<std::size_t>(bodyLength)) break;
      body = bytes.substr(at, static_cast<std::size_t>(bodyLength));
      at += static_cast<std::size_t>(bodyLength);
    }
    if (type == 0) {
      // The size is added as the record states it, modulo 2^32, so a lone deleted record of size
      // -1 is reported as -1 deleted bytes.
      deleted += static_cast<std::uint32_t>(size);
    } else if (type == 1) {
      notProcessed += 21;
    } else if (type == 2 || type == 3) {
      const auto* p = reinterpret_cast<const unsigned char*>(body.data());
      std::size_t from = 8;
      std::string name = BodyString(body, &from);
      std::vector<std::string> fields{name};
      if (type == 3) {
        std::string second = BodyString(body, &from);
        std::string third = BodyString(body, &from);
        fields = ExtendedFields(name, second, third);
      }
      text += PointLine(Le32(p), Le32(p + 4), 0.00001, fields);
      ++points;
    } else {
      *status = -6;
      return text;
    }
  }
  return text + Summary(points, deleted, notProcessed);
}

std::string ExpectedDumpOfPoints(const std::string& inputName,
                                 const std::vector<test::CheckedPoint>& points, int pointType,
                                 std::int64_t areas) {
  std::string text = Header(inputName);
  for (const test::CheckedPoint& c : points) {
    const test::TestPoint& p = c.point;
    text += PointLine(p.x, p.y, 0.00001,
                      pointType == 3 ? ExtendedFields(p.name, p.second, p.third)
                                     : std::vector<std::string>{p.name});
  }
  // Each area record counts as 21 unprocessed bytes, as in ExpectedDump.
  return text + Summary(static_cast<std::uint32_t>(points.size()), 0,
                        static_cast<std::uint32_t>(21 * areas));
}

void CheckDumpOf(const std::uint8_t* data, std::size_t size, bool lmq) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  ScratchDir dir;
  std::string input = dir / (lmq ? "in.lmq" : "in.lmk");
  WriteFile(input, bytes);
  lmk::WorkerPool pool(0);
  int result = lmk::ConvertOverlay(input, dir / "out.asc", pool);
  int expectedResult = 0;
  // The heading of the text names the input, so the same full path goes to both the conversion and
  // the expectation.
  std::string expected = ExpectedDump(input, bytes, lmq, &expectedResult);
  FUZZ_CHECK(result == expectedResult, std::to_string(result) + " expected " + std::to_string(expectedResult));
  std::string text = ReadFile(dir / "out.asc");
  std::size_t same = 0;
  while (same < text.size() && same < expected.size() && text[same] == expected[same]) ++same;
  // The text is compared after a fatal status too, so what was written before the fault must also
  // match.
  FUZZ_CHECK(text == expected, "text differs from byte " + std::to_string(same) + ": \"" +
                                   text.substr(same, 80) + "\" expected \"" + expected.substr(same, 80) + "\"");
  FUZZ_CHECK(ReadFile(input) == bytes, "input changed");
}

}  // namespace lmk::fuzz
