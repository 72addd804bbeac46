// The whole public API of the LMK overlay library in one include.
//
//   #include "lmk/lmk.h"
//   lmk::FileSource file;  file.Open("pois.lmk");
//   lmk::BoxQuery query(&file, lmk::BoundingBox{600000, 5300000, 400000, 5100000});
//   lmk::LmkRecord point;
//   std::string line;
//   while (query.Next(&point)) lmk::AppendPointLine(&line, point);
#ifndef LMK_LMK_H_
#define LMK_LMK_H_

#include "lmk/bounding_box.h"
#include "lmk/box_query.h"
#include "lmk/byte_sink.h"
#include "lmk/byte_source.h"
#include "lmk/error.h"
#include "lmk/icon.h"
#include "lmk/lmk_reader.h"
#include "lmk/lmk_record.h"
#include "lmk/lmq_check.h"
#include "lmk/lmq_reader.h"
#include "lmk/overlay_builder.h"
#include "lmk/overlay_kind.h"
#include "lmk/point_bounds.h"
#include "lmk/point_line.h"
#include "lmk/poi_line.h"
#include "lmk/structure_check.h"
#include "lmk/version.h"

#endif  // LMK_LMK_H_
