// A byte source over one of GDAL's virtual files (VSILFILE), so that the
// overlay readers work on /vsimem/, /vsizip/, /vsicurl/ and plain files alike.
//
// Reads go through a buffer whose read-ahead starts small after every seek
// and doubles while reading stays sequential: a query that jumps over most of
// a file takes little more than the bytes it needs, and a full read takes
// large blocks.
#ifndef LMK_GDAL_VSI_SOURCE_H_
#define LMK_GDAL_VSI_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cpl_vsi.h"
#include "lmk/byte_source.h"

namespace lmk::ogr {

class VsiSource final : public ByteSource {
 public:
  // Reads `file`, which stays open and owned by the caller when `owned` is
  // false. Several sources may read one file in turn, each at its own
  // position (not from several threads at once).
  VsiSource(VSILFILE* file, bool owned);
  ~VsiSource() override;
  VsiSource(const VsiSource&) = delete;
  VsiSource& operator=(const VsiSource&) = delete;

  std::size_t Read(void* data, std::size_t n) override;
  bool Seek(std::uint64_t offset) override;
  std::int64_t Size() override { return size_; }
  bool readError() const override { return error_; }

  // Bytes taken from the file so far (the buffer's read-ahead included).
  std::uint64_t bytesRead() const { return bytesRead_; }

 private:
  bool Fill();

  VSILFILE* file_;
  bool owned_;
  std::int64_t size_ = -1;
  std::vector<unsigned char> buffer_;
  std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
  std::size_t filled_ = 0;         // bytes held in buffer_
  std::uint64_t position_ = 0;     // offset of the next byte to hand out
  std::size_t readAhead_;
  std::uint64_t bytesRead_ = 0;
  bool error_ = false;
};

}  // namespace lmk::ogr

#endif  // LMK_GDAL_VSI_SOURCE_H_
