// Turns the points of a record table into LMK bytes: the area tree written
// in pre-order, each leaf's point records right behind the leaf's head. The
// overlay of a table is made by the partitioning tree writer; the walk over
// a tree of AreaNodes that Split built is the literal procedure, kept as the
// reference.
#ifndef LMK_LIB_TREE_WRITER_H_
#define LMK_LIB_TREE_WRITER_H_

#include "tests/support/reference_tree.h"
#include "lib/build/record_table.h"
#include "lib/io/sink_buffer.h"
#include "lmk/bounding_box.h"
#include "lmk/byte_sink.h"
#include "lmk/error.h"

namespace lmk {

// Writes the overlay of a tree built by Split to `sink`: kTooLarge, with
// nothing written, when the root exceeds the format's size limit; kWrite
// when the sink refused bytes.
Error WriteOverlay(const AreaNode& root, const RecordTable& table, ByteSink* sink);

// The pre-order walk below WriteOverlay.
void WriteArea(const AreaNode& node, const RecordTable& table, SinkBuffer* out);
void WriteAreaHead(const AreaNode& node, SinkBuffer* out);
void WritePoints(const AreaNode& node, int slot, const RecordTable& table, SinkBuffer* out);

}  // namespace lmk

#endif  // LMK_LIB_TREE_WRITER_H_
