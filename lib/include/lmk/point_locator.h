// The point record that starts at a byte offset of an overlay file, by the
// rule of the flat reading (overlay.h): an offset holds a point exactly when
// OpenOverlay's walk of the same bytes gives a point there. An offset inside
// a record, of an area or a deleted record, or of a record after the fault
// that ends the walk holds none, whatever the bytes there look like.
//
//   lmk::PointLocator locator(file, lmk::OverlayKind::kLmk);
//   lmk::OverlayPoint p;
//   lmk::Result<bool> found = locator.ReadPointAt(4711, &p);
//   if (!found.ok()) return fail(found.error());   // the source failed
//   if (*found) use(p.longitude(), p.latitude(), p.name);
//
// Whether a record at an offset is read at all depends on every record
// before it, so the first call walks the whole file once, as OpenOverlay
// does, without strings, and keeps the offset of every 32nd record of the
// walk: 8 bytes per 32 records (about 0.3 bytes per point). Each call then
// reads forward from the nearest kept offset, at most 32 records.
#ifndef LMK_POINT_LOCATOR_H_
#define LMK_POINT_LOCATOR_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lmk/byte_source.h"
#include "lmk/error.h"
#include "lmk/lmk_reader.h"
#include "lmk/lmq_reader.h"
#include "lmk/overlay.h"
#include "lmk/overlay_kind.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class LMK_API PointLocator {
 public:
  // Reads `source`, which must outlive the locator, as an overlay of `kind`.
  PointLocator(ByteSource& source, OverlayKind kind);
  ~PointLocator();
  PointLocator(PointLocator&& other) noexcept;
  PointLocator& operator=(PointLocator&& other) noexcept;
  PointLocator(const PointLocator&) = delete;
  PointLocator& operator=(const PointLocator&) = delete;

  // True with the point whose record starts at `offset` (its strings valid
  // until the next call); false when the flat reading gives no point there;
  // an Error when the source fails.
  [[nodiscard]] Result<bool> ReadPointAt(std::int64_t offset, OverlayPoint* point);

  // Walks the file now instead of at the first ReadPointAt; an Error when
  // the source fails (the walk is tried again at the next call).
  [[nodiscard]] Error Index();
  bool indexed() const { return indexed_; }
  // Once indexed: the fault that ends the flat reading (none when it reads
  // to the end of the data), and the number of its points.
  const Error& fault() const { return fault_; }
  std::int64_t pointCount() const { return pointCount_; }
  // The memory the index holds, in bytes.
  std::size_t indexBytes() const { return marks_.capacity() * sizeof(std::int64_t); }

 private:
  Error IndexLmk();
  Error IndexLmq();
  Result<bool> FindLmk(std::int64_t start, std::int64_t offset, OverlayPoint* point);
  Result<bool> FindLmq(std::int64_t start, std::int64_t offset, OverlayPoint* point);

  ByteSource* source_;
  OverlayKind kind_;
  bool indexed_ = false;
  std::vector<std::int64_t> marks_;  // offsets of the walk's records 0, 32, 64, ...
  std::int64_t end_ = 0;             // where the walk's whole records end
  std::int64_t pointCount_ = 0;
  Error fault_;
  // The reader of the last call, which holds the point's strings.
  std::unique_ptr<LmkReader> lmk_;
  std::unique_ptr<LmqReader> lmq_;
};

LMK_END_NAMESPACE

#endif  // LMK_POINT_LOCATOR_H_
