// The area tree of a table and its records, built by partitioning the points
// instead of by rectangle queries, with the work spread over the worker
// threads. The tree is the one Split builds and the bytes are the ones its
// pre-order walk writes.
//
// The top of the tree is laid out from counts alone: every point gets the
// cell of a fixed grid of quarters a few levels down, and the counts per cell
// decide which of those quarters are divided further. Each such quarter on
// the last level of the grid is a task of its own: its subtree is built by
// dividing its points, on whichever thread is free, and the bytes of the
// tasks are written in tree order. A task holds at most a share of the
// points: a quarter with more (a city in one cell) is split by a grid of its
// own, several levels at a time on all threads, until its cells fit tasks.
#ifndef LMK_LIB_AREA_TREE_WRITER_H_
#define LMK_LIB_AREA_TREE_WRITER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "lmk/bounding_box.h"
#include "lib/build/longitude_index.h"
#include "lib/build/record_table.h"
#include "lib/parallel/worker_pool.h"
#include "lmk/byte_sink.h"
#include "lmk/error.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class AreaTreeWriter {
 public:
  // The tree over the points of `table` that lie inside its box, measured
  // and written on the threads of `pool`.
  AreaTreeWriter(const RecordTable& table, WorkerPool& pool);

  // Works out the size of every area from the positions of the points; the
  // order of the index plays no part in it. Returns the size of the root,
  // the length of the file the tree becomes.
  std::int64_t Measure();

  // Memory Measure used and Write will use again, free in between: the
  // index can be built in it, so that no memory is made fresh for it.
  IndexScratch Scratch();

  // Writes the records in pre-order to `out`; false once it refused bytes.
  // The table's index must be built, and Measure comes first.
  bool Write(ByteSink* out);

 private:
  // A node of the tree's top: an area head, a leaf quarter, or a task, a
  // divided quarter whose subtree is built from its points on one thread.
  // Down to the grid's last level the nodes are laid out from the counts
  // per cell; a divided quarter there with more points than a task may hold
  // is split further, its points divided among its quarters on all threads,
  // so that a city in one cell is shared out like the rest.
  struct FrameNode {
    enum Kind { kArea, kLeaf, kTask };
    Kind kind = kArea;
    BoundingBox box;
    std::size_t from = 0;         // its points in the array divided by cell
    std::size_t to = 0;
    std::int64_t size = 0;
    std::vector<int> children;
  };

  // The counts per cell of a grid over an area, in cell order, from which
  // the area's top is laid out; each cell with points learns the leaf, task
  // or area they go to (a slot, numbered in cell order, of node slotNode).
  struct CellCounts {
    int depth;
    const std::size_t* start;  // where each cell's points start; one more for the end
    const std::int64_t* bytes;  // the record bytes of each cell
    std::vector<std::uint32_t>* slotOfCell;
    std::vector<int>* slotNode;
    std::vector<int>* toSplit;  // receives the areas too large for one task
  };
  // An area below the grid too large for one task, split by a grid of its
  // own: its points go to the slots of the cells of that grid.
  struct Split {
    int node;
    int depth;
    std::vector<std::uint32_t> slotOfCell;
    std::vector<int> slotNode;
  };

  int AddFrameNode(int kind, const BoundingBox& box, std::size_t from, std::size_t to);
  void BuildFrame(const CellCounts& cells, int node, int level, std::uint32_t firstCell);
  int AddDivided(const BoundingBox& quarter, std::size_t from, std::size_t to, std::vector<int>* toSplit);
  void SplitAreas(std::size_t first, std::size_t end, std::vector<int>* toSplit);
  void PlaceInIndexOrder();
  std::int64_t FrameSize(int node);
  void Preorder(int node, std::vector<int>* items) const;

  const RecordTable& table_;
  WorkerPool& pool_;
  int depth_ = 1;
  std::size_t taskPoints_ = 0;  // the most points a task holds
  std::vector<std::uint32_t> topSlotOfCell_;  // the slots of the top grid's cells
  std::vector<int> topSlotNode_;
  std::vector<Split> splits_;  // in the order they are split
  std::unique_ptr<unsigned char[]> points_;  // room for a point of the division per entry
  // Per cell of the grid: points, sum of their record sizes, and where its
  // points start in the arrays divided by cell.
  std::vector<std::uint32_t> cellCount_;
  std::vector<std::int64_t> cellBytes_;
  std::vector<std::size_t> cellStart_;
  std::vector<FrameNode> frame_;
  std::vector<int> tasks_;
  std::vector<std::int64_t> taskSize_;
};

// The error of an overlay of `size` bytes, beyond the format's limit.
Error TooLarge(std::int64_t size);

// Writes the overlay of the table's points to `sink`, its index built on the
// way, on the threads of `pool`: kTooLarge, with nothing written, when it would exceed the format's
// size limit (found before the index is built); kOutOfMemory without room
// for the index; kWrite when the sink refused bytes.
Error WriteTableOverlay(RecordTable* table, ByteSink* sink, WorkerPool& pool);

LMK_END_NAMESPACE

#endif  // LMK_LIB_AREA_TREE_WRITER_H_
