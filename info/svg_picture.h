// The picture of an overlay as an SVG document: title, graticule with degree
// labels, the area boxes of the upper levels, the points as dots or as a
// density raster (an embedded PNG), and a legend.
#ifndef LMK_INFO_SVG_PICTURE_H_
#define LMK_INFO_SVG_PICTURE_H_

#include <cstdint>
#include <string>

#include "info/picture_layers.h"

namespace lmk {

struct PictureCaption {
  std::string fileName;    // shown as it is, escaped for XML
  std::string kind;        // "LMK" or "LMQ"
  std::int64_t fileSize = -1;
  bool hasRoot = false;
  UnitBox rootBox;         // 1e-5 degree, as stored
  std::uint64_t points = 0;
  std::uint64_t areas = 0;
  int depth = 0;
  bool complete = true;    // false: the file could not be read whole
};

std::string SvgPicture(const PictureLayers& layers, const PictureCaption& caption);

}  // namespace lmk

#endif  // LMK_INFO_SVG_PICTURE_H_
