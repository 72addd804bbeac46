/*
 * Writes LMK and LMQ records as byte strings and builds whole LMK files from them. Records are
 * made from the inside out: an area takes its finished children and derives its size from them, so
 * a nested call reads like the tree. ReferenceOverlay sorts the points by longitude and lets
 * HalvesOf cut the root box recursively, giving a valid tree for any generated set. WithSize is
 * the way to make a record whose size doesn't fit its contents.
 */
#include "tests/support/lmk_fixtures.h"

#include <algorithm>

#include "tests/support/test_support.h"

namespace lmk::test {

namespace {

// A size field: sizes are counted wide and stored as the format's 32 bits.
std::string Field(std::int64_t v) { return Le32(static_cast<std::int32_t>(v)); }

}  // namespace

// An area record whose size is 21 plus its contents.
std::string Area(LmkBox b, const std::vector<std::string>& contents) {
  // The 21 is 1 type byte, 4 size bytes and four coordinates of 4 bytes each.
  std::string body;
  for (const std::string& c : contents) body += c;
  return std::string(1, '\1') + Field(21 + static_cast<std::int64_t>(body.size())) + Le32(b.east) +
         Le32(b.north) + Le32(b.west) + Le32(b.south) + body;
}

std::string Point2(std::int32_t x, std::int32_t y, const std::string& name) {
  // 14 is 1 type byte, 4 size bytes, 8 coordinate bytes and the closing zero, so "A" gives 15.
  // Point3 has two more zero bytes, hence 16, and empty strings keep theirs.
  return std::string(1, '\2') + Field(14 + static_cast<std::int64_t>(name.size())) + Le32(x) +
         Le32(y) + name + std::string(1, '\0');
}

std::string Point3(std::int32_t x, std::int32_t y, const std::string& a, const std::string& b,
                   const std::string& c) {
  return std::string(1, '\3') +
         Field(16 + static_cast<std::int64_t>(a.size() + b.size() + c.size())) + Le32(x) + Le32(y) +
         a + std::string(1, '\0') + b + std::string(1, '\0') + c + std::string(1, '\0');
}

// The record with its size field overwritten.
std::string WithSize(std::string record, std::int64_t size) {
  return record.replace(1, 4, Field(size));
}

std::vector<std::string> Repeat(const std::string& record, int n) {
  return std::vector<std::string>(static_cast<std::size_t>(n), record);
}

std::string LmqRecord(int type, const std::string& body) {
  // The length's upper four bits share the first byte with the type: type 2 with 300 bytes (0x12C)
  // gives 0x12, 0x2C. Bodies above 4095 bytes don't fit.
  return std::string(1, static_cast<char>(type | (body.size() >> 8) << 4)) +
         std::string(1, static_cast<char>(body.size() & 0xFF)) + body;
}

std::string LmqPoint(int type, std::int32_t x, std::int32_t y, const std::string& name) {
  return LmqRecord(type, Le32(x) + Le32(y) + name + std::string(1, '\0'));
}

std::string OnePointFile(const std::vector<std::string>& leaf) {
  return Area(kRoot, {Area(kEastHalf, {Area(kNorthQuarter, leaf)})});
}

std::string OnePlaceFile(int n) {
  const std::vector<std::string> points = Repeat(Point2(100, 50, "P"), n);
  if (n <= 20) return OnePointFile(points);
  return OnePointFile({Area({101, 52, 100, 50}, {Area({101, 51, 100, 50}, points)})});
}

namespace {

std::string PointRecord(const TestPoint& p, int type) {
  return type == 2 ? Point2(p.x, p.y, p.name) : Point3(p.x, p.y, p.name, p.second, p.third);
}

// Returns the encoded halves of n, west before east, each with its quarters, south before north.
// Recursion ends because e shrinks each time: 3, 2, 1.
std::vector<std::string> HalvesOf(LmkBox n, const std::vector<TestPoint>& sorted, int type) {
  // Rounding up makes two halves cover an odd width: 9 gives 5.
  const std::int64_t e = (std::int64_t{n.east} - n.west + 1) / 2;
  const std::int64_t h = (std::int64_t{n.north} - n.south + 1) / 2;
  std::vector<std::string> halves;
  for (int k = 0; k < 2; ++k) {
    const std::int64_t d = n.west + k * e, f = d + e;
    std::vector<std::string> quarters;
    for (int q = 0; q < 2; ++q) {
      const std::int64_t g = n.south + q * h;
      const LmkBox qb{static_cast<std::int32_t>(std::min<std::int64_t>(f, n.east)),
                      static_cast<std::int32_t>(std::min<std::int64_t>(g + h, n.north)),
                      static_cast<std::int32_t>(d), static_cast<std::int32_t>(g)};
      std::vector<TestPoint> inside;
      for (const TestPoint& p : sorted) {
        // West and south belong to the box, east and north don't, so a point on a cut lands in one
        // quarter.
        if (qb.west <= p.x && p.x < qb.east && qb.south <= p.y && p.y < qb.north)
          inside.push_back(p);
      }
      if (inside.empty()) continue;
      // The test uses e and h of the node being cut, not those of the new quarter.
      if (inside.size() <= 20 || e < 2 || h < 2) {
        std::vector<std::string> records;
        for (const TestPoint& p : inside) records.push_back(PointRecord(p, type));
        quarters.push_back(Area(qb, records));
      } else {
        quarters.push_back(Area(qb, HalvesOf(qb, inside, type)));
      }
    }
    if (!quarters.empty()) {
      halves.push_back(
          Area({static_cast<std::int32_t>(f), n.north, static_cast<std::int32_t>(d), n.south},
               quarters));
    }
  }
  return halves;
}

}  // namespace

std::string ReferenceOverlay(const std::vector<TestPoint>& points) {
  const int type = NeedsExtendedRecords(points) ? 3 : 2;
  std::vector<TestPoint> sorted = points;
  // Filtering keeps this order, so every leaf is ascending by longitude.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TestPoint& a, const TestPoint& b) { return a.x < b.x; });
  const LmkBox root = ExpectedRootBox(points);
  return Area(root, HalvesOf(root, sorted, type));
}

}  // namespace lmk::test
