/*
 * Reads a fixed amount at a time, cuts it after its last line feed and carries the remainder over
 * to the next chunk.
 */
#include "lib/import/line_chunks.h"

LMK_BEGIN_NAMESPACE

bool LineChunks::Next(ByteBuilder* chunk) {
  if (ended_ && carry_.empty()) return false;
  chunk->Append(carry_.data(), carry_.size());
  carry_.clear();
  while (!ended_) {
    std::size_t before = chunk->size();
    std::size_t got = input_->Read(chunk->Reserve(chunkBytes_), chunkBytes_);
    chunk->Advance(got);
    if (got < chunkBytes_) {
      ended_ = true;
      break;
    }
    // Searching the new bytes is enough: the carried ones hold no line feed.
    const unsigned char* start = chunk->data() + before;
    const unsigned char* last = start + got;
    while (last > start && last[-1] != '\n') --last;
    if (last > start) {
      --last;
      std::size_t keep = static_cast<std::size_t>(last + 1 - chunk->data());
      // With chunks of 6 bytes, "ab\ncde" yields "ab\n" and carries "cde".
      carry_.assign(reinterpret_cast<const char*>(last + 1), chunk->size() - keep);
      chunk->Truncate(keep);
      break;
    }
    // A line longer than a chunk: read on.
  }
  chunk->Reserve(1);  // room for the zero byte behind the last line
  return chunk->size() > 0;
}

LMK_END_NAMESPACE
