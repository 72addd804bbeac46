#include "gdal/overlay_identify.h"

#include <sys/stat.h>

#include <vector>

#include "cpl_conv.h"
#include "cpl_vsi.h"
#include "gdal_priv.h"
#include "gdal/vsi_source.h"
#include "lib/io/byte_order.h"
#include "lmk/lmk_reader.h"
#include "lmk/lmk_record.h"
#include "lmk/lmq_reader.h"

namespace lmk::ogr {

namespace {

// Coordinates in 1e-5 degree. A point lies inside the globe; an area's
// exclusive east and north edges may lie one unit beyond it.
constexpr std::int32_t kMostLongitude = 18000000;
constexpr std::int32_t kMostLatitude = 9000000;
// The longest record a reader takes: a body of 4,096 bytes.
constexpr std::int32_t kMostRecordSize = 5 + 4096;

bool BoxFits(const unsigned char* p) {
  std::int32_t east = ReadLe32(p), north = ReadLe32(p + 4);
  std::int32_t west = ReadLe32(p + 8), south = ReadLe32(p + 12);
  return west < east && south < north && west >= -kMostLongitude && east <= kMostLongitude + 1 &&
         south >= -kMostLatitude && north <= kMostLatitude + 1;
}

bool PointFits(const unsigned char* record, std::uint8_t type, std::int32_t size, std::size_t held) {
  if (size > kMostRecordSize) return false;
  if (held >= static_cast<std::size_t>(kLmkPointFixedSize)) {
    std::int32_t x = ReadLe32(record + 5), y = ReadLe32(record + 9);
    if (x <= -kMostLongitude || x >= kMostLongitude || y <= -kMostLatitude || y >= kMostLatitude) return false;
  }
  if (held < static_cast<std::size_t>(size)) return true;
  // Whole in the head: its last string ends the record, and an extended
  // point holds three of them.
  if (record[size - 1] != 0) return false;
  int zeros = 0;
  for (std::int32_t i = kLmkPointFixedSize; i < size; ++i) zeros += record[i] == 0;
  return zeros >= (type == kLmkExtendedPoint ? 3 : 1);
}

}  // namespace

bool LmkHeadFits(const unsigned char* head, std::size_t n, std::int64_t size, HeadRule rule) {
  if (head == nullptr || n < static_cast<std::size_t>(kLmkHeadSize)) return false;
  if (size >= 0 && static_cast<std::int64_t>(n) > size) return false;
  if (rule == HeadRule::kSingleRoot) {
    if (size < 0 || head[0] != kLmkArea || ReadLe32(head + 1) != size || size <= kLmkAreaHeadSize) return false;
  }
  const bool whole = size >= 0 && static_cast<std::int64_t>(n) == size;
  // The end of every area the walk is inside, the file's end below them.
  std::vector<std::int64_t> ends{size >= 0 ? size : kLmkMaxFileSize};
  std::int64_t at = 0;
  bool first = true;
  while (at < static_cast<std::int64_t>(n)) {
    std::size_t held = n - static_cast<std::size_t>(at);
    if (held < static_cast<std::size_t>(kLmkHeadSize)) return !whole;
    const unsigned char* record = head + at;
    std::uint8_t type = record[0];
    std::int32_t recordSize = ReadLe32(record + 1);
    static const std::int32_t kLeast[] = {kLmkHeadSize, kLmkAreaHeadSize, kLmkPointFixedSize + 1,
                                          kLmkPointFixedSize + 3};
    if (type > kLmkExtendedPoint || recordSize < kLeast[type]) return false;
    if (at + recordSize > ends.back()) return false;
    if (first && type == kLmkDeleted) return false;
    first = false;
    if (type == kLmkArea) {
      if (held < static_cast<std::size_t>(kLmkAreaHeadSize)) return !whole;
      if (!BoxFits(record + 5)) return false;
      ends.push_back(at + recordSize);
      at += kLmkAreaHeadSize;
    } else {
      if (type != kLmkDeleted && !PointFits(record, type, recordSize, held)) return false;
      at += recordSize;
    }
    while (ends.size() > 1 && ends.back() == at) ends.pop_back();
  }
  return true;
}

OverlayKind KindFromName(const char* path) {
  const char* extension = CPLGetExtension(path);
  if (EQUAL(extension, "lmk")) return OverlayKind::kLmk;
  if (EQUAL(extension, "lmq")) return OverlayKind::kLmq;
  return OverlayKind::kNone;
}

bool FirstRecordFits(OverlayKind kind, ByteSource* source) {
  std::int64_t size = source->Size();
  if (size == 0) return true;
  if (size < 0) return false;
  if (kind == OverlayKind::kLmk) {
    LmkReader reader(source);
    LmkRecord root;
    Result<bool> next = reader.Next(&root);
    return next.ok() && *next && root.type == kLmkArea && root.size == size;
  }
  LmqReader reader(source);
  LmqRecord first;
  Result<bool> next = reader.Next(&first);
  return next.ok() && *next;
}

std::string NotARegularFile(const char* path) {
  VSIStatBufL stat;
  if (VSIStatExL(path, &stat, VSI_STAT_NATURE_FLAG) != 0) return "";
  const auto mode = stat.st_mode;
  if (VSI_ISREG(mode)) return "";
  if (VSI_ISDIR(mode)) return "a directory";
  if (VSI_ISCHR(mode) || VSI_ISBLK(mode)) return "a device";
#ifdef S_ISFIFO
  if (S_ISFIFO(mode)) return "a pipe";
#endif
#ifdef S_ISSOCK
  if (S_ISSOCK(mode)) return "a socket";
#endif
  return "no regular file";
}

namespace {

// True when the caller lets no driver but this one open the file.
bool OnlyThisDriver(const GDALOpenInfo& info) {
  if (info.papszAllowedDrivers == nullptr || info.papszAllowedDrivers[0] == nullptr) return false;
  for (const char* const* name = info.papszAllowedDrivers; *name != nullptr; ++name) {
    if (!EQUAL(*name, "LMK")) return false;
  }
  return true;
}

bool ContentIsLmk(GDALOpenInfo* info) {
  if ((info->nOpenFlags & GDAL_OF_VECTOR) == 0) return false;
  if (info->fpL == nullptr || info->bIsDirectory || info->pabyHeader == nullptr) return false;
  const unsigned char* head = info->pabyHeader;
  const std::size_t n = info->nHeaderBytes > 0 ? static_cast<std::size_t>(info->nHeaderBytes) : 0;
  // Most files end the test at their first byte, before any call for the size.
  if (n < static_cast<std::size_t>(kLmkHeadSize) || head[0] < kLmkArea || head[0] > kLmkExtendedPoint) return false;
  VSIStatBufL stat;
  std::int64_t size = -1;
  if (VSIStatExL(info->pszFilename, &stat, VSI_STAT_SIZE_FLAG) == 0 && VSI_ISREG(stat.st_mode)) {
    size = static_cast<std::int64_t>(stat.st_size);
  }
  return LmkHeadFits(head, n, size, OnlyThisDriver(*info) ? HeadRule::kRecords : HeadRule::kSingleRoot);
}

}  // namespace

OverlayKind KindOfFile(GDALOpenInfo* info) {
  OverlayKind kind = KindFromName(info->pszFilename);
  if (kind != OverlayKind::kNone) return kind;
  return ContentIsLmk(info) ? OverlayKind::kLmk : OverlayKind::kNone;
}

int IdentifyOverlay(GDALOpenInfo* info) {
  OverlayKind kind = KindFromName(info->pszFilename);
  if (kind == OverlayKind::kNone) return ContentIsLmk(info) ? GDAL_IDENTIFY_TRUE : GDAL_IDENTIFY_FALSE;
  if (!NotARegularFile(info->pszFilename).empty()) return GDAL_IDENTIFY_UNKNOWN;
  if (info->bIsDirectory) return GDAL_IDENTIFY_FALSE;
  if (info->fpL == nullptr) {
    // GDAL from 3.10 on opens nothing for update when the file may only be
    // read; the open then reads it itself and refuses every change.
    VSIStatBufL stat;
    bool readOnly = info->eAccess == GA_Update && VSIStatL(info->pszFilename, &stat) == 0 && VSI_ISREG(stat.st_mode);
    return readOnly ? GDAL_IDENTIFY_UNKNOWN : GDAL_IDENTIFY_FALSE;
  }
  VsiSource source(info->fpL, false);
  bool fits = FirstRecordFits(kind, &source);
  // GDAL expects the file back where it was.
  (void)VSIFSeekL(info->fpL, 0, SEEK_SET);
  return fits ? GDAL_IDENTIFY_TRUE : GDAL_IDENTIFY_UNKNOWN;
}

}  // namespace lmk::ogr
