// The input of an import in chunks of whole lines, so that each chunk can
// be parsed on a thread of its own.
#ifndef LMK_LIB_IMPORT_LINE_CHUNKS_H_
#define LMK_LIB_IMPORT_LINE_CHUNKS_H_

#include <cstddef>
#include <string>

#include "lib/io/byte_builder.h"
#include "lib/io/file_reader.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Chunks of whole lines: the rest of the line the previous chunk ended in,
// then the input up to the last line feed after about `chunkBytes` more. At
// the end of the input (or at a read error) the last chunk takes all that is
// left, a last line without a line feed included. A chunk has room for one
// more byte behind it (a parser's zero byte).
class LineChunks {
 public:
  LineChunks(FileReader* input, std::size_t chunkBytes) : input_(input), chunkBytes_(chunkBytes) {}

  // Appends the next chunk to `chunk`, which the caller has emptied. False
  // when the input has no more.
  bool Next(ByteBuilder* chunk);

 private:
  FileReader* input_;
  std::size_t chunkBytes_;
  std::string carry_;
  bool ended_ = false;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_LINE_CHUNKS_H_
