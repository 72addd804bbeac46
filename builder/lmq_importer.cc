/*
 * Reads an LMQ file record by record and adds its usable points to the imported points. Records of
 * other types or without room for coordinates are passed over silently, and points that cannot be
 * carried are skipped with a message. The rest get their names recased and go through a
 * PointBatch, which is emptied into the result whenever it grows large and once more at the end.
 */
#include "builder/lmq_importer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "builder/input_file.h"
#include "lib/category_entry.h"
#include "lmk/lmq_reader.h"
#include "lmk/overlay_builder.h"

namespace lmk {

namespace {

bool IsCapital(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 192 && b <= 207) || (b >= 209 && b <= 214) ||
         (b >= 217 && b <= 220);
}

// These ranges are those of IsCapital moved up by 32, so adding or subtracting 32 converts between
// them.
bool IsSmall(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 224 && b <= 239) || (b >= 241 && b <= 246) ||
         (b >= 249 && b <= 252);
}

bool Carriable(std::int64_t v) { return v >= kLowestCoordinate && v <= kHighestCoordinate; }

}  // namespace

void NormalizeNameCase(char* name) {
  unsigned char* p = reinterpret_cast<unsigned char*>(name);
  // Everything is lowered first, then the first letter and each letter after a space is raised:
  // "BAR-SUR MER" becomes "Bar-sur Mer".
  for (unsigned char* q = p; *q; ++q) {
    if (IsCapital(*q)) *q = static_cast<unsigned char>(*q + 32);
  }
  for (unsigned char* q = p; *q; ++q) {
    if ((q == p || q[-1] == ' ') && IsSmall(*q)) *q = static_cast<unsigned char>(*q - 32);
  }
}

bool ImportLmqFile(const std::string& inputName, ImportedPoints* points) {
  FileReader input;
  if (!OpenInputFile(inputName, &input)) return false;

  LmqReader reader(&input);
  LmqRecord record;
  PointBatch batch;
  // One byte more than the largest body, for the terminating zero.
  char name[kLmqMaxBody + 1];
  while (reader.Next(&record)) {
    if (record.type != kLmqPoint4 && record.type != kLmqPoint5) continue;
    if (record.bodyLength < 8) continue;  // no room for the coordinates
    LmqPoint point = DecodeLmqPoint(record);
    // Held in 64 bits so that the scaling by 10 cannot wrap before the range check; only values
    // that pass it are narrowed again.
    std::int64_t x = point.x, y = point.y;
    if (record.type == kLmqPoint4) {
      x *= 10;
      y *= 10;
    }
    if (!Carriable(x) || !Carriable(y)) {
      std::printf("Skipping point at offset %lld: coordinates out of range\n",
                  static_cast<long long>(record.offset));
      continue;
    }
    std::string_view rawName(point.name, point.nameLength);
    if (!EntryFits(rawName, "", "")) {
      std::printf("Skipping point at offset %lld: name too long\n", static_cast<long long>(record.offset));
      continue;
    }
    std::memcpy(name, point.name, point.nameLength);
    name[point.nameLength] = '\0';
    NormalizeNameCase(name);
    batch.Add(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
              std::string_view(name, point.nameLength), "", "");
    // Far below the strings one room of the table may take, each point's
    // being at most a record's.
    if (batch.count() == 1 << 14 || batch.stringBytes() >= 1 << 20) batch.MoveTo(points);
  }
  // Hands over the remainder; an empty batch changes nothing.
  batch.MoveTo(points);
  // Next also ends the loop when reading fails, so this tells a failure from the end of the file.
  // The points read until then are already in `points`.
  if (input.readError()) {
    std::printf("Error, could not read input file %s\n", inputName.c_str());
    return false;
  }
  return true;
}

}  // namespace lmk
