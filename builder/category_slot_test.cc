/*
 * Tests the loading of category work files with real files in a temporary directory. Each test
 * writes a category's bytes, by hand or through CategoryFileWriter, or names a directory that is
 * not there, and runs LoadAll. It then checks which slots hold a table, the table's box or the
 * text printed on failure. Bytes made by hand are one entry and then the trailer: count, east,
 * north, west, south.
 */
#include "builder/category_slot.h"

#include <gtest/gtest.h>

#include "builder/category_file.h"
#include "lib/byte_order.h"
#include "lib/platform/platform.h"
#include "tests/test_support.h"

namespace lmk {
namespace {

using test::Le32;

class CategorySlots : public ::testing::Test {
 protected:
  std::string Prefix() const { return dir_.path() + PathSeparator(); }
  void WriteCategory(int index, const std::string& bytes) {
    test::WriteFileBytes(CategoryFileName(Prefix(), index), bytes);
  }
  test::TempDir dir_;
};

TEST_F(CategorySlots, OnlyCategoriesWithPointsStay) {
  CategoryFileWriter writer;
  ASSERT_TRUE(writer.Create(CategoryFileName(Prefix(), kImportCategory)));
  writer.AppendPointEntry(100, 50, "A", "", "");
  ASSERT_TRUE(writer.WriteCategoryTrailer());
  WriteCategory(1, std::string(10, 'x'));               // shorter than a trailer
  WriteCategory(2, std::string(20, '\0'));              // a trailer with count 0

  CategorySlotSet slots(Prefix());
  ASSERT_TRUE(slots.LoadAll(2));
  for (int index = 1; index < kCategoryCount; ++index) EXPECT_FALSE(slots.slot(index)) << index;
  ASSERT_TRUE(slots.slot(kImportCategory));
  // The margin is added twice: the writer's box around the single point (100, 50) is 101, 51, 99,
  // 49, and loading widens that by one on each side.
  EXPECT_EQ((BoundingBox{102, 52, 98, 48}), slots.slot(kImportCategory)->table()->box());
  // Every other category got an empty work file.
  std::vector<std::string> names = test::ListNames(dir_.path());
  // One file for each index from 1 to 67; the short file of category 1 keeps its bytes.
  EXPECT_EQ(67u, names.size());
  EXPECT_EQ("", test::ReadFileBytes(CategoryFileName(Prefix(), 35)));
  EXPECT_EQ(std::string(10, 'x'), test::ReadFileBytes(CategoryFileName(Prefix(), 1)));
}

TEST_F(CategorySlots, CategoryBoxWidensTheTrailerBox) {
  std::string entry = Le32(13) + Le32(600) + Le32(300) + std::string("a\0\0\0", 4);
  WriteCategory(5, entry + Le32(1) + Le32(900) + Le32(800) + Le32(500) + Le32(200));
  CategorySlotSet slots(Prefix());
  ASSERT_TRUE(slots.LoadAll(2));
  ASSERT_TRUE(slots.slot(5));
  // The box comes from the trailer, one unit wider on each side, and not from the only point,
  // (600, 300).
  EXPECT_EQ((BoundingBox{901, 801, 499, 199}), slots.slot(5)->table()->box());
}

TEST_F(CategorySlots, EntrySizeLimit) {
  for (std::int32_t size : {1024, 1025}) {
    // The size counts the 8 bytes of coordinates and the strings with their three zeros, but not
    // itself: 1024 leaves 1013 characters for the name.
    std::string strings = std::string(static_cast<std::size_t>(size - 8 - 3), 'n') + std::string(3, '\0');
    std::string entry = Le32(size) + Le32(1) + Le32(1) + strings;
    WriteCategory(kImportCategory, entry + Le32(1) + Le32(2) + Le32(2) + Le32(0) + Le32(0));
    CategorySlotSet slots(Prefix());
    testing::internal::CaptureStdout();
    bool ok = slots.LoadAll(2);
    std::string output = testing::internal::GetCapturedStdout();
    if (size == 1024) {
      EXPECT_TRUE(ok);
      EXPECT_EQ("", output);
      // 1014 is the name with its terminating zero.
      EXPECT_EQ(13 + 1014, slots.slot(kImportCategory)->table()->entry(0).size());
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ("ERROR: buffer too small for this record", output);
    }
  }
}

TEST_F(CategorySlots, UndefinedRecordType) {
  std::string entry = Le32(11) + Le32(1) + Le32(1) + std::string(3, '\0');
  WriteCategory(kImportCategory, entry + Le32(1) + Le32(2) + Le32(2) + Le32(0) + Le32(0));
  CategorySlotSet slots(Prefix());
  testing::internal::CaptureStdout();
  // The entry itself is well formed; the record type 255 makes the load fail.
  EXPECT_FALSE(slots.LoadAll(255));
  EXPECT_EQ("ERROR: Record type no defined\n", testing::internal::GetCapturedStdout());
}

TEST_F(CategorySlots, WorkFileThatCannotBeMade) {
  std::string missing = Prefix() + "gone" + PathSeparator();
  CategorySlotSet slots(missing);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(slots.LoadAll(2));
  // Loading stops at the first category, so a single message appears.
  EXPECT_EQ("ERROR opening file " + CategoryFileName(missing, 1) + "\n",
            testing::internal::GetCapturedStdout());
}

}  // namespace
}  // namespace lmk
