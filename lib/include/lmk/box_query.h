// The points of an LMK overlay inside a box, found by the area tree: every
// area whose box does not meet the query box is passed over unread.
//
//   lmk::ClosedBox box{/*west*/ 400000, /*south*/ 5100000,
//                      /*east*/ 600000, /*north*/ 5300000};
//   lmk::BoxQuery query(&file, box);
//   lmk::LmkRecord point;
//   for (;;) {
//     lmk::Result<bool> next = query.Next(&point);
//     if (!next.ok()) return fail(next.error());
//     if (!*next) break;
//     print(point);
//   }
//   query.bytesRead();   // the bytes of the records it read
//
// The box is in units of 1e-5 degree and closed: west <= x <= east and
// south <= y <= north, so that every coordinate can be asked for. The query
// trusts the area boxes as the format defines them (every point inside its
// areas' boxes, which are half-open). It starts at offset 0 of the source,
// whatever other readers did with it; its reads begin small after every
// area it passes over (see lmk_reader.h).
#ifndef LMK_BOX_QUERY_H_
#define LMK_BOX_QUERY_H_

#include <cstdint>

#include "lmk/byte_source.h"
#include "lmk/closed_box.h"
#include "lmk/error.h"
#include "lmk/lmk_reader.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class LMK_API BoxQuery {
 public:
  BoxQuery(ByteSource* source, const ClosedBox& box);

  // The next point inside the box, in file order: true with a point, false
  // at the end, an Error at a fault of the file or the source.
  [[nodiscard]] Result<bool> Next(LmkRecord* point);

  const Error& error() const { return reader_.error(); }
  std::int64_t bytesRead() const { return reader_.bytesRead(); }
  std::int64_t areasVisited() const { return areasVisited_; }
  std::int64_t areasSkipped() const { return areasSkipped_; }

 private:
  LmkReader reader_;
  ClosedBox box_;
  std::int64_t areasVisited_ = 0;
  std::int64_t areasSkipped_ = 0;
};

LMK_END_NAMESPACE

#endif  // LMK_BOX_QUERY_H_
