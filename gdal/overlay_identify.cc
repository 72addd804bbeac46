#include "gdal/overlay_identify.h"

#include <sys/stat.h>

#include "cpl_conv.h"
#include "cpl_vsi.h"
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

int IdentifyOverlay(GDALOpenInfo* info) {
  OverlayKind kind = KindFromName(info->pszFilename);
  if (kind == OverlayKind::kNone) return GDAL_IDENTIFY_FALSE;
  if (!NotARegularFile(info->pszFilename).empty()) return GDAL_IDENTIFY_UNKNOWN;
  if (info->fpL == nullptr || info->bIsDirectory) return GDAL_IDENTIFY_FALSE;
  VsiSource source(info->fpL, false);
  bool fits = FirstRecordFits(kind, &source);
  // GDAL expects the file back where it was.
  (void)VSIFSeekL(info->fpL, 0, SEEK_SET);
  return fits ? GDAL_IDENTIFY_TRUE : GDAL_IDENTIFY_UNKNOWN;
}

}  // namespace lmk::ogr
