/*
 * Builds record tables for tests by writing the given points to a category file in a scratch
 * directory and loading that file back, so a table comes from the real writer and reader; any
 * failed step throws std::runtime_error.
 */
#include "tests/table_fixture.h"

#include <stdexcept>

#include "builder/category_file.h"
#include "lib/file_reader.h"
#include "tests/test_support.h"

namespace lmk::test {

namespace {

std::unique_ptr<RecordTable> Load(const std::vector<FixturePoint>& points, const BoundingBox* box,
                                  std::uint8_t recordType) {
  // Declared first, so destroyed last, after the writer and reader that use the file in it.
  TempDir dir;
  std::string path = dir / "poi.9999";
  CategoryFileWriter writer;
  if (!writer.Create(path)) throw std::runtime_error("cannot create " + path);
  for (const FixturePoint& p : points) writer.AppendPointEntry(p.x, p.y, p.name, p.second, p.third);
  BoundingBox trailer = writer.box();
  if (!writer.WriteCategoryTrailer()) throw std::runtime_error("cannot write " + path);
  // Without a given box, the points' extent grows by one unit on each side: a lone point at (5, 7)
  // gets east 6, north 8, west 4, south 6.
  BoundingBox categoryBox =
      box ? *box : BoundingBox{trailer.east + 1, trailer.north + 1, trailer.west - 1, trailer.south - 1};
  auto table = std::make_unique<RecordTable>(recordType, categoryBox,
                                             static_cast<std::int32_t>(points.size()));
  FileReader reader;
  // The two results read oppositely: Open returns true on success, Load a true value on failure.
  if (!reader.Open(path) || table->Load(&reader)) throw std::runtime_error("cannot load " + path);
  return table;
}

}  // namespace

std::unique_ptr<RecordTable> MakeTable(const std::vector<FixturePoint>& points, std::uint8_t recordType) {
  return Load(points, nullptr, recordType);
}

// The box is used as given, without a check that it encloses the points.
std::unique_ptr<RecordTable> MakeTableWithBox(const std::vector<FixturePoint>& points,
                                              const BoundingBox& box, std::uint8_t recordType) {
  return Load(points, &box, recordType);
}

}  // namespace lmk::test
