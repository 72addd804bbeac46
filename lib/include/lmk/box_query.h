// The points of an LMK overlay inside a box, found by the area tree: every
// area whose box does not meet the query box is passed over with one seek.
//
//   lmk::BoundingBox box{/*east*/ 600000, /*north*/ 5300000,
//                        /*west*/ 400000, /*south*/ 5100000};
//   lmk::BoxQuery query(&file, box);
//   lmk::LmkRecord point;
//   while (query.Next(&point)) print(point);
//   if (query.error()) ...;
//   query.bytesRead();   // what the query took from the source
//
// The box is in units of 1e-5 degree and half-open like the format's area
// boxes: west <= x < east and south <= y < north. The query trusts the area
// boxes as the format defines them (every point inside its areas' boxes).
#ifndef LMK_BOX_QUERY_H_
#define LMK_BOX_QUERY_H_

#include <cstdint>

#include "lmk/bounding_box.h"
#include "lmk/byte_source.h"
#include "lmk/error.h"
#include "lmk/lmk_reader.h"

namespace lmk {

class BoxQuery {
 public:
  BoxQuery(ByteSource* source, const BoundingBox& box);

  // The next point inside the box, in file order; false at the end or at a
  // fault of the file (error() tells which).
  bool Next(LmkRecord* point);

  const Error& error() const { return reader_.error(); }
  std::int64_t bytesRead() const { return reader_.bytesRead(); }
  std::int64_t areasVisited() const { return areasVisited_; }
  std::int64_t areasSkipped() const { return areasSkipped_; }

 private:
  LmkReader reader_;
  BoundingBox box_;
  std::int64_t areasVisited_ = 0;
  std::int64_t areasSkipped_ = 0;
};

}  // namespace lmk

#endif  // LMK_BOX_QUERY_H_
