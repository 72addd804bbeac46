// LMK files written by hand for tests: a small writer of records, so that
// fixtures read as trees, and an independent, plain implementation of the
// tree that makes valid files for generated point sets.
#ifndef LMK_TESTS_LMK_FIXTURES_H_
#define LMK_TESTS_LMK_FIXTURES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/lmk_checker.h"
#include "tests/support/point_generators.h"

namespace lmk::test {

// An area record whose size is 21 plus its contents.
std::string Area(LmkBox b, const std::vector<std::string>& contents);
std::string Point2(std::int32_t x, std::int32_t y, const std::string& name);
std::string Point3(std::int32_t x, std::int32_t y, const std::string& a, const std::string& b,
                   const std::string& c);
// The record with its size field overwritten.
std::string WithSize(std::string record, std::int64_t size);
std::vector<std::string> Repeat(const std::string& record, int n);

// An LMQ record: the 2-byte head (type in the low four bits, a 12-bit body
// length) and `body`; and an LMQ point record with its name's zero byte.
std::string LmqRecord(int type, const std::string& body);
std::string LmqPoint(int type, std::int32_t x, std::int32_t y, const std::string& name);

// The single point "A" at (100, 50): root, eastern half, northern quarter.
constexpr LmkBox kRoot{102, 52, 98, 48};
constexpr LmkBox kEastHalf{102, 52, 100, 48};
constexpr LmkBox kWestHalf{100, 52, 98, 48};
constexpr LmkBox kNorthQuarter{102, 52, 100, 50};
constexpr LmkBox kSouthQuarter{102, 50, 100, 48};

// The tree of the single point with `leaf` as its leaf's contents.
std::string OnePointFile(const std::vector<std::string>& leaf);

// n points at (100, 50) under the same root: the root's e and h are 2, so
// 21 or more must be divided until the node being cut has e or h below 2.
std::string OnePlaceFile(int n);

// The overlay of `points` as the tree's rules make it, built without any of
// the builder's code.
std::string ReferenceOverlay(const std::vector<TestPoint>& points);

}  // namespace lmk::test

#endif  // LMK_TESTS_LMK_FIXTURES_H_
