/*
 * Checks the tree that Split builds against boxes and sizes worked out by hand, and in several
 * tests its written bytes against those of the partitioning writer. Each test makes a table,
 * builds a Built from it and follows child slots down. Slot 0 is the western half or the southern
 * quarter, slot 1 the eastern half or the northern quarter.
 */
#include "tests/support/reference_tree.h"

#include <gtest/gtest.h>

#include "tests/support/table_fixture.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

using test::FixturePoint;
using test::MakeTable;
using test::MakeTableWithBox;

std::string FastTreeBytes(const RecordTable& table) {
  WorkerPool pool(3);
  return test::FastTreeBytes(table, pool);
}

// The literal tree, with the root box of the table.
struct Built {
  // Must be declared before root, which is bound to a node of this tree when the members are
  // initialised in order.
  AreaTree tree;
  AreaNode& root;
  explicit Built(const RecordTable& table) : root(*tree.root()) {
    SetBox(&root, table.box(), false);
    Split(&tree, &root, table);
  }
};

TEST(AreaTree, OnePoint) {
  auto table = MakeTable({{100, 50, "A"}});
  ASSERT_EQ((BoundingBox{102, 52, 98, 48}), table->box());
  {
    Built built(*table);
    AreaNode& root = built.root;
    // The box runs from 98 to 102, and a point on the middle line at 100 counts as eastern, so the
    // western half is empty and not kept.
    EXPECT_FALSE(root.children[0]);
    AreaNode* half = root.children[1];
    ASSERT_TRUE(half);
    EXPECT_EQ((BoundingBox{102, 52, 100, 48}), *half->box);
    EXPECT_FALSE(half->children[0]);
    ASSERT_TRUE(half->children[1]);
    EXPECT_EQ((BoundingBox{102, 52, 100, 50}), *half->children[1]->box);
    EXPECT_TRUE(half->children[1]->leaf);
    // 21 for the leaf and 15 for its record; each level above adds 21.
    EXPECT_EQ(36, half->children[1]->size);
    EXPECT_EQ(57, half->size);
    EXPECT_EQ(78, root.size);
  }
}

TEST(AreaTree, TwentyFivePointsAtOnePlace) {
  std::vector<FixturePoint> points(25, FixturePoint{100, 50, "A"});
  auto table = MakeTable(points);
  Built built(*table);
  AreaNode& root = built.root;
  // Root, eastern half, its northern quarter (divided), that quarter's
  // western half, and its southern quarter holding all 25 points.
  std::vector<std::int64_t> sizes;
  std::vector<BoundingBox> boxes;
  const AreaNode* node = &root;
  // The point lies on both middle lines of the root, hence 1 and 1. The quarter from 100 to 102
  // then splits at 101, and from 50 to 52 at 51, hence 0 and 0.
  int slots[] = {1, 1, 0, 0};
  for (int depth = 0; node; ++depth) {
    sizes.push_back(node->size);
    boxes.push_back(*node->box);
    // Keeps the index within the four slots and leaves node on the leaf for the check after the
    // loop.
    if (depth == 4) break;
    const AreaNode* next = node->children[slots[depth]];
    EXPECT_FALSE(node->children[1 - slots[depth]]) << depth;
    node = next;
  }
  ASSERT_EQ(5u, sizes.size());
  std::int64_t p = 15 * 25;
  // The records take 375, so the leaf is 396 and the root 480.
  EXPECT_EQ((std::vector<std::int64_t>{105 + p, 84 + p, 63 + p, 42 + p, 21 + p}), sizes);
  EXPECT_EQ((BoundingBox{101, 52, 100, 50}), boxes[3]);
  EXPECT_EQ((BoundingBox{101, 51, 100, 50}), boxes[4]);
  EXPECT_TRUE(node->leaf);
  EXPECT_EQ(test::LiteralTreeBytes(*table), FastTreeBytes(*table));
}

TEST(AreaTree, HalvesAndQuartersOfOddAndEvenBoxes) {
  // Points near every corner so that every half and quarter exists.
  std::vector<FixturePoint> corners;
  for (int i = 0; i < 21; ++i) {
    corners.push_back({0, 0, "a"});
    corners.push_back({8, 8, "b"});
    corners.push_back({0, 8, "c"});
    corners.push_back({8, 0, "d"});
  }
  auto table = MakeTableWithBox(corners, {9, 9, 0, 0});
  Built built(*table);
  AreaNode& root = built.root;
  ASSERT_TRUE(root.children[0] && root.children[1]);
  EXPECT_EQ((BoundingBox{5, 9, 0, 0}), *root.children[0]->box);
  // Half of the odd width 9 is rounded up to 5, so this half runs from 5 to 10, one past the root,
  // while its quarters below end at 9.
  EXPECT_EQ((BoundingBox{10, 9, 5, 0}), *root.children[1]->box);
  EXPECT_EQ((BoundingBox{9, 5, 5, 0}), *root.children[1]->children[0]->box);
  EXPECT_EQ((BoundingBox{9, 9, 5, 5}), *root.children[1]->children[1]->box);
  EXPECT_EQ(test::LiteralTreeBytes(*table), FastTreeBytes(*table));

  auto even = MakeTableWithBox(corners, {10, 10, 0, 0});
  Built evenBuilt(*even);
  EXPECT_EQ((BoundingBox{10, 10, 5, 0}), *evenBuilt.root.children[1]->box);
}

TEST(AreaTree, TwentyPointsStayALeafAndTwentyOneDivide) {
  for (int n : {20, 21}) {
    std::vector<FixturePoint> points;
    for (int i = 0; i < n; ++i) points.push_back({1000 + i, 1000 + i, "p"});
    auto table = MakeTableWithBox(points, {4000, 4000, 0, 0});
    Built built(*table);
    // The coordinates stay within 1000 to 1020, below the middle at 2000 on both axes, so one
    // quarter gets all the points.
    AreaNode* quarter = built.root.children[0]->children[0];
    ASSERT_TRUE(quarter);
    EXPECT_EQ(n == 20, quarter->leaf) << n;
  }
}

TEST(AreaTree, PointsOutsideTheRootBoxAreLeftOut) {
  auto table = MakeTableWithBox({{5, 5, "in"}, {50, 5, "out"}}, {10, 10, 0, 0});
  Built built(*table);
  // Root, half and leaf at 21 each, and 16 for the record named "in".
  EXPECT_EQ(21 * 3 + 16, built.root.size);
  EXPECT_EQ(test::LiteralTreeBytes(*table), FastTreeBytes(*table));
}

}  // namespace
}  // namespace lmk
