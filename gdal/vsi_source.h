// A byte source over one of GDAL's virtual files (VSILFILE), so that the
// overlay readers work on /vsimem/, /vsizip/, /vsicurl/ and plain files alike.
// The readers buffer for themselves; each read here moves the file to its
// offset first.
#ifndef LMK_GDAL_VSI_SOURCE_H_
#define LMK_GDAL_VSI_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "cpl_vsi.h"
#include "lmk/byte_source.h"

namespace lmk::ogr {

class VsiSource final : public ByteSource {
 public:
  // Reads `file`, which stays open and owned by the caller when `owned` is
  // false. A VSILFILE has a position of its own: reads through this source
  // take a lock around moving and reading it, so that readers on several
  // threads may share the source. Several sources over one file must be
  // used from one thread at a time, as GDAL's datasets are.
  VsiSource(VSILFILE* file, bool owned);
  ~VsiSource() override;
  VsiSource(const VsiSource&) = delete;
  VsiSource& operator=(const VsiSource&) = delete;

  [[nodiscard]] Result<std::size_t> ReadAt(std::uint64_t offset, void* data, std::size_t n) override;
  [[nodiscard]] std::int64_t Size() const override { return size_; }
  // Small: a virtual file may lie across a network, where every byte costs.
  [[nodiscard]] std::size_t readAhead() const override { return 128; }

  // Bytes taken from the file so far.
  std::uint64_t bytesRead() const;

 private:
  VSILFILE* file_;
  bool owned_;
  std::int64_t size_ = -1;
  mutable std::mutex lock_;
  std::uint64_t bytesRead_ = 0;
};

}  // namespace lmk::ogr

#endif  // LMK_GDAL_VSI_SOURCE_H_
