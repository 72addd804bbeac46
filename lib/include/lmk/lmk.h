// The whole public API of the LMK overlay library in one include.
//
//   #include "lmk/lmk.h"
//   lmk::FileSource file;
//   if (lmk::Error e = file.Open("pois.lmk")) return fail(e);
//   lmk::OverlayPoints points = lmk::OpenOverlay(file, lmk::OverlayKind::kLmk);
//   std::string text;
//   for (const lmk::OverlayPoint& p : points) text += std::string(p.name) + "\n";
//   if (points.error()) return fail(points.error());
#ifndef LMK_LMK_H_
#define LMK_LMK_H_

#include "lmk/bounding_box.h"
#include "lmk/box_query.h"
#include "lmk/byte_sink.h"
#include "lmk/byte_source.h"
#include "lmk/closed_box.h"
#include "lmk/code_page.h"
#include "lmk/encoding.h"
#include "lmk/error.h"
#include "lmk/icon.h"
#include "lmk/lmk_reader.h"
#include "lmk/lmk_record.h"
#include "lmk/lmq_check.h"
#include "lmk/lmq_reader.h"
#include "lmk/overlay.h"
#include "lmk/overlay_builder.h"
#include "lmk/overlay_kind.h"
#include "lmk/point_bounds.h"
#include "lmk/point_line.h"
#include "lmk/point_locator.h"
#include "lmk/poi_line.h"
#include "lmk/structure_check.h"
#include "lmk/utf8.h"
#include "lmk/version.h"

#endif  // LMK_LMK_H_
