#include "gdal/overlay_identify.h"

#include "cpl_conv.h"
#include "gdal_priv.h"
#include "gdal/vsi_source.h"
#include "lmk/lmk_reader.h"
#include "lmk/lmk_record.h"
#include "lmk/lmq_reader.h"

namespace lmk::ogr {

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

int IdentifyOverlay(GDALOpenInfo* info) {
  OverlayKind kind = KindFromName(info->pszFilename);
  if (kind == OverlayKind::kNone || info->fpL == nullptr || info->bIsDirectory) {
    return GDAL_IDENTIFY_FALSE;
  }
  VsiSource source(info->fpL, false);
  bool fits = FirstRecordFits(kind, &source);
  // GDAL expects the file back where it was.
  (void)VSIFSeekL(info->fpL, 0, SEEK_SET);
  return fits ? GDAL_IDENTIFY_TRUE : GDAL_IDENTIFY_UNKNOWN;
}

}  // namespace lmk::ogr
