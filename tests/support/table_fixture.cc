/*
 * Makes record tables from points in memory, and turns a table into overlay bytes by two routes
 * whose results tests can compare: Split with WriteOverlay, and AreaTreeWriter. Load does the
 * making for both table functions: it forms entries and gathers their strings, fills the table,
 * finishes it with a record type and a box, and builds the index. Failures on the way are thrown
 * as exceptions, so a test gets a complete result or none.
 */
#include "tests/support/table_fixture.h"

#include <cstring>
#include <stdexcept>

#include "tests/support/reference_tree.h"
#include "lib/build/tree_writer.h"
#include "tests/support/reference_writer.h"
#include "lib/io/byte_builder.h"
#include "tests/support/test_support.h"

namespace lmk::test {

namespace {

// Tables are made as the builder makes them from its imports.
std::unique_ptr<RecordTable> Load(const std::vector<FixturePoint>& points, const BoundingBox* box,
                                  std::uint8_t recordType) {
  auto table = std::make_unique<RecordTable>();
  ImportBounds bounds;
  ByteBuilder strings;
  std::vector<PointEntry> entries;
  for (const FixturePoint& p : points) {
    entries.push_back(RecordTable::FormEntry(p.x, p.y, p.name, p.second, p.third, &strings));
    bounds.Add(p.x, p.y);
  }
  // Room is set aside for all entries and strings at once, so this has to follow the loop that
  // settles both sizes.
  table->Fill(table->SetAside(entries.size(), strings.size()), entries.data(), entries.size(),
              reinterpret_cast<const char*>(strings.data()), strings.size());
  WorkerPool pool(0);
  // A given box replaces the one derived from the points, and may leave some of them outside.
  table->Finish(recordType, box ? *box : CategoryBox(bounds.box), pool);
  if (table->BuildIndex(pool)) throw std::runtime_error("no index");
  return table;
}

}  // namespace

std::string CategoryEntry(std::int32_t x, std::int32_t y, const std::string& name, const std::string& second,
                          const std::string& third) {
  // The zero bytes are added as single characters, because a "\0" literal would append nothing.
  // The size counts x, y and the strings but not itself: for the name "A" alone it is 8 + 4 = 12,
  // and the entry takes 16 bytes.
  std::string strings = name + '\0' + second + '\0' + third + '\0';
  return Le32(static_cast<std::int32_t>(8 + strings.size())) + Le32(x) + Le32(y) + strings;
}

std::string CategoryEntries(const RecordTable& table) {
  std::string entries;
  for (std::int32_t i = 0; i < table.count(); ++i) {
    const char* name = table.RecordStrings(i);
    // Relies on the three strings lying back to back, each starting one past the zero byte of the
    // one before.
    const char* second = name + std::strlen(name) + 1;
    const char* third = second + std::strlen(second) + 1;
    std::string strings = std::string(name) + '\0' + second + '\0' + third + '\0';
    entries += Le32(static_cast<std::int32_t>(8 + strings.size())) + Le32(table.entry(i).x) +
               Le32(table.entry(i).y) + strings;
  }
  return entries;
}

std::string CategoryTrailer(const ImportBounds& bounds) {
  return Le32(bounds.count) + Le32(bounds.box.east) + Le32(bounds.box.north) + Le32(bounds.box.west) +
         Le32(bounds.box.south);
}

std::unique_ptr<RecordTable> MakeTable(const std::vector<FixturePoint>& points, std::uint8_t recordType) {
  return Load(points, nullptr, recordType);
}

std::unique_ptr<RecordTable> MakeTableWithBox(const std::vector<FixturePoint>& points,
                                              const BoundingBox& box, std::uint8_t recordType) {
  return Load(points, &box, recordType);
}

std::string LiteralTreeBytes(const RecordTable& table) {
  AreaTree tree;
  SetBox(tree.root(), table.box(), false);
  Split(&tree, tree.root(), table);
  MemorySink out;
  // The returned Error is true on failure, the reverse of the writer's Write in FastTreeBytes.
  if (WriteOverlay(*tree.root(), table, &out)) throw std::runtime_error("literal tree not written");
  return out.bytes();
}

std::string FastTreeBytes(const RecordTable& table, WorkerPool& pool, std::int64_t* measured) {
  AreaTreeWriter writer(table, pool);
  std::int64_t size = writer.Measure();
  // The size is optional for the caller, but measuring runs ahead of Write either way.
  if (measured) *measured = size;
  MemorySink out;
  if (!writer.Write(&out)) throw std::runtime_error("tree not written");
  return out.bytes();
}

}  // namespace lmk::test
