// The parts of GDAL's driver API that changed between releases. The plugin is
// built against the headers of the GDAL it is loaded into (its ABI follows
// GDAL's major.minor), so these only pick the right signature at compile time.
#ifndef LMK_GDAL_GDAL_COMPAT_H_
#define LMK_GDAL_GDAL_COMPAT_H_

#include <tuple>

#include "gdal_priv.h"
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

namespace lmk::ogr {

// The creation options GDAL hands to a driver's create function: char** in
// older releases, CSLConstList in newer ones. Read off GDALDriver::pfnCreate
// itself, so that the right type follows from the headers of every release.
template <typename Function>
struct LastParameter;
template <typename Result, typename... Parameters>
struct LastParameter<Result (*)(Parameters...)> {
  using type = std::tuple_element_t<sizeof...(Parameters) - 1, std::tuple<Parameters...>>;
};
using CreateOptions = LastParameter<decltype(GDALDriver::pfnCreate)>::type;

}  // namespace lmk::ogr

#endif  // LMK_GDAL_GDAL_COMPAT_H_
