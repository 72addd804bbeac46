// Turns the points of a record table into LMK bytes: builds the area tree
// and writes it in pre-order, each leaf's point records right behind the
// leaf's head.
#ifndef LMK_LIB_TREE_WRITER_H_
#define LMK_LIB_TREE_WRITER_H_

#include "lib/area_node.h"
#include "lib/record_table.h"
#include "lib/sink_buffer.h"
#include "lmk/bounding_box.h"
#include "lmk/byte_sink.h"
#include "lmk/error.h"

namespace lmk {

// Builds the tree of `table` under a root with `box`. The table is put in
// index order first (see RecordTable::ArrangeInIndexOrder).
void BuildAreaTree(AreaTree* tree, RecordTable* table, const BoundingBox& box);

// Writes the overlay of a built tree to `sink`: kTooLarge, with nothing
// written, when the root exceeds the format's size limit; kWrite when the
// sink refused bytes.
Error WriteOverlay(const AreaNode& root, const RecordTable& table, ByteSink* sink);

// The pre-order walk below WriteOverlay.
void WriteArea(const AreaNode& node, const RecordTable& table, SinkBuffer* out);
void WriteAreaHead(const AreaNode& node, SinkBuffer* out);
void WritePoints(const AreaNode& node, int slot, const RecordTable& table, SinkBuffer* out);

}  // namespace lmk

#endif  // LMK_LIB_TREE_WRITER_H_
