// Record tables built from points through a real category file.
#ifndef LMK_TESTS_TABLE_FIXTURE_H_
#define LMK_TESTS_TABLE_FIXTURE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/build/category_entry.h"
#include "lib/build/record_table.h"

namespace lmk::test {

struct FixturePoint {
  std::int32_t x;
  std::int32_t y;
  std::string name = "";
  std::string second = "";
  std::string third = "";
};

// Writes the points as a category file (entries and trailer) and loads it
// into a table with the category box, as the builder does.
std::unique_ptr<RecordTable> MakeTable(const std::vector<FixturePoint>& points,
                                       std::uint8_t recordType = 2);

// Same, with a category box given instead of the one from the trailer.
std::unique_ptr<RecordTable> MakeTableWithBox(const std::vector<FixturePoint>& points,
                                              const BoundingBox& box, std::uint8_t recordType = 2);

// One point as a category entry: its size, x, y and the three strings,
// each with its zero byte.
std::string CategoryEntry(std::int32_t x, std::int32_t y, const std::string& name, const std::string& second = "",
                          const std::string& third = "");

// The points of a table as category entries: size, x, y and the three
// strings with their zero bytes, each read back from the table.
std::string CategoryEntries(const RecordTable& table);
// The count and box of imported points as a category trailer.
std::string CategoryTrailer(const ImportBounds& bounds);

// The bytes of the literal procedures for a table: one rectangle query per
// quarter, the tree written by its pre-order walk.
std::string LiteralTreeBytes(const RecordTable& table);

// The bytes of the partitioning tree writer for a table on the threads of
// `pool`, and the size its measuring gave.
std::string FastTreeBytes(const RecordTable& table, WorkerPool& pool, std::int64_t* measured = nullptr);

}  // namespace lmk::test

#endif  // LMK_TESTS_TABLE_FIXTURE_H_
