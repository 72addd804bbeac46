/*
 * Decides whether a file is opened as an overlay, and how. Open turns away what is not a vector
 * open, not an overlay or not a regular file, hands an open for update to UpdateDataset, and
 * otherwise builds a dataset whose one layer reads through the handle GDAL already opened. The
 * layer's Start has the last word, as it looks into the file itself.
 */
#include "gdal/read_dataset.h"

#include <string>

#include "cpl_error.h"
#include "cpl_string.h"
#include "gdal/overlay_identify.h"
#include "gdal/string_recoder.h"
#include "gdal/update_dataset.h"
#include "gdal/update_registry.h"

namespace lmk::ogr {

ReadDataset::~ReadDataset() {
  // The layer goes first, as it reads through the handle closed next.
  layer_.reset();
  if (file_) (void)VSIFCloseL(file_);
}

GDALDataset* ReadDataset::Open(GDALOpenInfo* info) {
  if ((info->nOpenFlags & GDAL_OF_VECTOR) == 0) return nullptr;
  OverlayKind kind = KindOfFile(info);
  if (kind == OverlayKind::kNone) return nullptr;
  std::string what = NotARegularFile(info->pszFilename);
  if (!what.empty()) {
    CPLError(CE_Failure, CPLE_OpenFailed, "%s is %s, not an overlay file", info->pszFilename, what.c_str());
    return nullptr;
  }
  if (info->eAccess == GA_Update) return info->bIsDirectory ? nullptr : UpdateDataset::Open(info, kind);
  if (info->fpL == nullptr || info->bIsDirectory) return nullptr;
  StringRecoder recoder;
  std::string problem;
  const char* encoding = CSLFetchNameValueDef(info->papszOpenOptions, "ENCODING", "AUTO");
  if (!recoder.Set(encoding, &problem)) {
    CPLError(CE_Failure, CPLE_IllegalArg, "%s", problem.c_str());
    return nullptr;
  }

  auto dataset = std::make_unique<ReadDataset>();
  // The dataset takes over the file that GDAL opened for identification.
  dataset->file_ = info->fpL;
  // Cleared so that GDALOpenInfo does not close it too; if Start fails, the dataset's destructor
  // does.
  info->fpL = nullptr;
  dataset->SetDescription(info->pszFilename);
  dataset->layer_ = std::make_unique<ReadLayer>(dataset.get(), dataset->file_, kind,
                                                info->pszFilename, recoder);
  if (!dataset->layer_->Start()) return nullptr;
  ReadingOpened(info->pszFilename);
  return dataset.release();
}

}  // namespace lmk::ogr
