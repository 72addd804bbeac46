#include "gdal/lon_lat_srs.h"

namespace lmk::ogr {

OGRSpatialReference* NewLonLatSrs() {
  auto* srs = new OGRSpatialReference();
  // Without PROJ's database the EPSG code cannot be looked up; the
  // well-known definition is the same CRS.
  if (srs->importFromEPSG(4326) != OGRERR_NONE) srs->SetWellKnownGeogCS("WGS84");
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

}  // namespace lmk::ogr
