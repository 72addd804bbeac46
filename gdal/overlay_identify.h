// Tells overlay files from others. The formats carry no signature, so the
// name's extension decides the kind and a cheap look at the first record
// decides whether the bytes fit it.
#ifndef LMK_GDAL_OVERLAY_IDENTIFY_H_
#define LMK_GDAL_OVERLAY_IDENTIFY_H_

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

// Empty for a regular file (or one that cannot be stat'ed, which opening
// then reports); else what it is ("a device", "a pipe", "a socket", "a
// directory"). Only regular files are read: GDAL reads a dataset several
// times, and a device or a pipe would never end or end early.
std::string NotARegularFile(const char* path);

// GDAL's identification: GDAL_IDENTIFY_TRUE for an overlay name whose first
// record fits, GDAL_IDENTIFY_UNKNOWN for an overlay name whose bytes do not
// (opening it then says what is wrong), GDAL_IDENTIFY_FALSE otherwise. An overlay name of something that is not a
// regular file is GDAL_IDENTIFY_UNKNOWN, so that opening says so.
int IdentifyOverlay(GDALOpenInfo* info);

}  // namespace lmk::ogr

#endif  // LMK_GDAL_OVERLAY_IDENTIFY_H_
