// Tells an overlay open for update that the file it built again has been
// opened for reading elsewhere in the process. A program that edits through
// one dataset and reads through others (QGIS: its provider writes, fresh
// read-only datasets draw and list the features after each commit) learns
// the FIDs of the new file from those readings; the update dataset then
// moves to the new file as well, so that both speak of the same points.
// Until then it keeps the FIDs its caller had, which a commit of several
// steps, each ending in a sync, goes on using.
#ifndef LMK_GDAL_UPDATE_REGISTRY_H_
#define LMK_GDAL_UPDATE_REGISTRY_H_

#include <atomic>
#include <memory>
#include <string>

namespace lmk::ogr {

// A flag that turns true once the file of `path` (the name as given) is
// opened for reading after this call. Datasets on any thread.
std::shared_ptr<std::atomic<bool>> WatchReadings(const std::string& path);

// The file of `path` is opened for reading: every flag watching it turns.
void ReadingOpened(const std::string& path);

}  // namespace lmk::ogr

#endif  // LMK_GDAL_UPDATE_REGISTRY_H_
