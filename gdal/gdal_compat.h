// The parts of GDAL's driver API that changed between releases. The plugin is
// built against the headers of the GDAL it is loaded into (its ABI follows
// GDAL's major.minor), so these only pick the right signature at compile time.
#ifndef LMK_GDAL_GDAL_COMPAT_H_
#define LMK_GDAL_GDAL_COMPAT_H_

#include "gdal_version.h"

#define LMK_GDAL_AT_LEAST(major, minor) \
  (GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(major, minor, 0))

// 3.12: GetLayer, GetLayerCount, TestCapability and GetLayerDefn are const.
#if LMK_GDAL_AT_LEAST(3, 12)
#define LMK_GDAL_CONST_3_12 const
#else
#define LMK_GDAL_CONST_3_12
#endif

// 3.9: CreateField takes a const field definition.
#if LMK_GDAL_AT_LEAST(3, 9)
#define LMK_GDAL_CONST_3_9 const
#else
#define LMK_GDAL_CONST_3_9
#endif

#endif  // LMK_GDAL_GDAL_COMPAT_H_
