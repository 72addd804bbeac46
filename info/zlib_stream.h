// A zlib stream (RFC 1950) of one deflate block with the fixed Huffman codes
// (RFC 1951). The only matches sought are runs of one byte and copies of the
// row above, which is what shrinks a picture that is mostly one colour.
#ifndef LMK_INFO_ZLIB_STREAM_H_
#define LMK_INFO_ZLIB_STREAM_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace lmk {

// Compresses `data`, whose rows are `rowLength` bytes long (0: no rows).
std::string ZlibCompress(std::string_view data, std::size_t rowLength);

}  // namespace lmk

#endif  // LMK_INFO_ZLIB_STREAM_H_
