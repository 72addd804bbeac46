// The CRS of every overlay: WGS 84 longitude and latitude in degrees
// (EPSG:4326), longitude first as GIS data hold it.
#ifndef LMK_GDAL_LON_LAT_SRS_H_
#define LMK_GDAL_LON_LAT_SRS_H_

#include "ogr_spatialref.h"

namespace lmk::ogr {

// A new reference-counted SRS; the caller releases it.
OGRSpatialReference* NewLonLatSrs();

}  // namespace lmk::ogr

#endif  // LMK_GDAL_LON_LAT_SRS_H_
