// The plugin's entry point. GDAL's driver manager loads ogr_LMK.so from
// GDAL_DRIVER_PATH or its plugin folder and calls RegisterOGRLMK, the name
// its naming rule derives from the file name.
#include "gdal.h"
#include "gdal/overlay_identify.h"
#include "gdal/read_dataset.h"
#include "gdal/write_dataset.h"
#include "gdal_priv.h"

namespace {

// GDAL's Create first deletes a dataset of the target name. An overlay is
// replaced only once the new one is complete, so deleting is left to that
// moment: the old file stays until then, and whole if the new one fails.
CPLErr KeepUntilReplaced(const char* path) {
  CPLDebug("LMK", "%s is kept until a new overlay replaces it", path);
  // Success is reported with the file still there, so the code behind pfnCreate can meet an
  // existing target.
  return CE_None;
}

// GDAL parses this XML to check the names of given open options and to list them in its tools. The
// attributes are quoted with apostrophes, so a description must not hold one. Adjacent literals
// join without a separator: a break between two words needs its space inside the quotes.
constexpr char kOpenOptions[] =
    "<OpenOptionList>"
    "  <Option name='ENCODING' type='string' default='AUTO' description='Character set of the "
    "strings: AUTO (each string: UTF-8 when it is valid UTF-8, else CP1252), or for all of them "
    "UTF-8 or one of CP1250, CP1251, CP1252, CP1253, CP1254, CP1257, ISO-8859-1, ISO-8859-2, "
    "ISO-8859-15 (any letter case, with or without dashes; aliases such as windows-1252 and "
    "latin1 too); in update mode also the character set that new and changed strings are written "
    "in (AUTO: UTF-8)'/>"
    "  <Option name='NAME_FIELD' type='string' description='Update mode: field that gives the "
    "name of added and changed points, and of a new layer (-overwrite)'/>"
    "  <Option name='SECOND_FIELD' type='string' description='Update mode: field that gives the "
    "second string'/>"
    "  <Option name='THIRD_FIELD' type='string' description='Update mode: field that gives the "
    "third string'/>"
    "  <Option name='ICON' type='string' default='YES' description='Update mode, for a new layer "
    "(-overwrite): as the layer creation option ICON'/>"
    "</OpenOptionList>";

// NAME_FIELD, SECOND_FIELD and THIRD_FIELD are spelled again in kOptions of gdal/string_fields.cc,
// whose error messages quote them, so a renaming has to touch both option lists and that table.
constexpr char kLayerCreationOptions[] =
    "<LayerCreationOptionList>"
    "  <Option name='NAME_FIELD' type='string' description='Field that gives the name, or a "
    "comma-separated list of fields tried in order, the first non-empty one giving it (name,name:en,ref); "
    "a name that is no field is looked up among the keys of the other_tags field of OSM data (default: "
    "a field called name in any letter case, else the first string field)'/>"
    "  <Option name='SECOND_FIELD' type='string' description='Field, or comma-separated list of "
    "fields and other_tags keys, that gives the second string (default: a field called second)'/>"
    "  <Option name='THIRD_FIELD' type='string' description='Field, or comma-separated list of "
    "fields and other_tags keys, that gives the third string (default: a field called third)'/>"
    "  <Option name='ENCODING' type='string' default='UTF-8' description='Character set of the "
    "strings in the overlay: UTF-8 (the bytes as OGR gives them), CP1252 for older devices, or "
    "one of CP1250, CP1251, CP1253, CP1254, CP1257, ISO-8859-1, ISO-8859-2, ISO-8859-15'/>"
    "  <Option name='ICON' type='string' default='YES' description='YES: write the 22 x 22 "
    "icon beside the overlay (.bmp), unless a file of that name exists; NO: write none; any other "
    "value: the name of a 22 x 22 BMP file (1 to 32 bits per pixel) to make that icon from'/>"
    "</LayerCreationOptionList>";

}  // namespace

// C linkage keeps the symbol unmangled, and default visibility exports it even from a build that
// hides symbols; GDAL's lookup by name needs both. The two checks come before the allocation, so
// an early return leaves nothing to free.
extern "C" __attribute__((visibility("default"))) void RegisterOGRLMK() {
  // The plugin uses GDAL's C++ classes, whose layout can differ between versions. The macro
  // compares the version of the headers with that of the running library and reports a mismatch;
  // nothing is registered then.
  if (!GDAL_CHECK_VERSION("LMK")) return;
  // Two copies of the plugin on the search path register once.
  if (GDALGetDriverByName("LMK") != nullptr) return;

  auto* driver = new GDALDriver();
  driver->SetDescription("LMK");
  driver->SetMetadataItem(GDAL_DCAP_VECTOR, "YES");
  driver->SetMetadataItem(GDAL_DMD_LONGNAME, "LMK/LMQ POI overlay");
  driver->SetMetadataItem(GDAL_DMD_EXTENSIONS, "lmk lmq");
  driver->SetMetadataItem(GDAL_DMD_EXTENSION, "lmk");
  // Announces that /vsi paths work; StagedFile has a separate branch for writing to them.
  driver->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
  driver->SetMetadataItem(GDAL_DCAP_CREATE, "YES");
  driver->SetMetadataItem(GDAL_DCAP_CREATE_LAYER, "YES");
  driver->SetMetadataItem(GDAL_DCAP_CREATE_FIELD, "YES");
  driver->SetMetadataItem(GDAL_DMD_CREATIONFIELDDATATYPES,
                          "Integer Integer64 Real String Date Time DateTime");
  driver->SetMetadataItem(GDAL_DMD_OPENOPTIONLIST, kOpenOptions);
  driver->SetMetadataItem(GDAL_DS_LAYER_CREATIONOPTIONLIST, kLayerCreationOptions);
  // An empty list is not the same as none: GDAL checks dataset creation options against it and
  // warns about any name given, where without a list it would not check.
  driver->SetMetadataItem(GDAL_DMD_CREATIONOPTIONLIST, "<CreationOptionList/>");
  driver->pfnIdentify = lmk::ogr::IdentifyOverlay;
  driver->pfnOpen = lmk::ogr::ReadDataset::Open;
  driver->pfnCreate = lmk::ogr::WriteDataset::Create;
  driver->pfnDelete = KeepUntilReplaced;
  // This comes last because RegisterDriver looks at the callbacks to derive capabilities such as
  // GDAL_DCAP_OPEN. The manager owns the driver from here on.
  GetGDALDriverManager()->RegisterDriver(driver);
}
