// Tells overlay files from others. The formats carry no signature: the
// name's extension decides the kind, and a file of another name is taken as
// LMK only when its first record heads, as GDAL has already read them, are
// those of an overlay. LMQ has nothing to test and is known by name alone.
#ifndef LMK_GDAL_OVERLAY_IDENTIFY_H_
#define LMK_GDAL_OVERLAY_IDENTIFY_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "lmk/byte_source.h"

class GDALOpenInfo;

namespace lmk::ogr {

enum class OverlayKind { kNone, kLmk, kLmq };

// By the extension alone (".lmk" or ".lmq", any letter case).
OverlayKind KindFromName(const char* path);

// LMK: the file is empty, or its first record is an area whose size is the
// file's length (the single root that LmkBuild writes). LMQ: the file is
// empty, or its first record ends inside the file. Reads one record.
bool FirstRecordFits(OverlayKind kind, ByteSource* source);

// How much of an LMK file the head test asks for.
enum class HeadRule {
  // Records as the format lays them out: the first an area or a point
  // (a deleted record first is left to a name), each with a known type, a
  // size that fits the type and its area (or the file), an area's box in
  // order and within the globe, a point's coordinates on it and its strings
  // ended by zero bytes; the file ends where a record ends.
  kRecords,
  // Besides, the shape LmkBuild and this driver write: one root area,
  // not empty, whose size is the file's length, so the length must be known.
  kSingleRoot,
};

// Whether `head`, the first `n` bytes of a file of `size` bytes (-1:
// unknown), begins as an LMK overlay by `rule`. Reads nothing else; fewer
// than 5 bytes never pass.
bool LmkHeadFits(const unsigned char* head, std::size_t n, std::int64_t size, HeadRule rule);

// The kind GDAL's open takes the file of `info` as: by the extension when it
// is .lmk or .lmq; for any other name LMK when the first bytes pass the head
// test (kRecords when the caller allows this driver alone, as `-if LMK` and
// GDALOpenEx's allowed drivers do; else kSingleRoot, so that an unnamed file
// is claimed only on strong evidence); else kNone.
OverlayKind KindOfFile(GDALOpenInfo* info);

// Empty for a regular file (or one that cannot be stat'ed, which opening
// then reports); else what it is ("a device", "a pipe", "a socket", "a
// directory"). Only regular files are read: GDAL reads a dataset several
// times, and a device or a pipe would never end or end early.
std::string NotARegularFile(const char* path);

// GDAL's identification: GDAL_IDENTIFY_TRUE for an overlay name whose first
// record fits, GDAL_IDENTIFY_UNKNOWN for an overlay name whose bytes do not
// (opening it then says what is wrong), GDAL_IDENTIFY_FALSE otherwise. An
// overlay name of something that is not a regular file is
// GDAL_IDENTIFY_UNKNOWN, so that opening says so, as is a regular file that
// GDAL could not open for update (opening reads it and refuses changes). A file of another name
// that KindOfFile takes as LMK is GDAL_IDENTIFY_TRUE.
int IdentifyOverlay(GDALOpenInfo* info);

}  // namespace lmk::ogr

#endif  // LMK_GDAL_OVERLAY_IDENTIFY_H_
