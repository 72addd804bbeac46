#include "builder/overlay_writer.h"

#include <gtest/gtest.h>

#include "tests/table_fixture.h"
#include "tests/test_support.h"

namespace lmk {
namespace {

TEST(OverlayWriter, RefusesAnOverlayBeyondTheFormatLimit) {
  auto table = test::MakeTable({{100, 50, "A"}});
  test::TempDir dir;
  auto file = std::make_unique<FileWriter>();
  ASSERT_TRUE(file->Open(dir / "poi.9999"));
  CategoryWriter writer(kImportCategory, table.get(), std::move(file));
  writer.BuildTree(table->box());
  // Sizes are carried wider than the file's field, so a huge leaf shows as
  // what it is instead of wrapping around.
  AreaNode* half = writer.root()->children[1];
  half->childLists[1]->total = 2147483648LL - 63;
  EXPECT_EQ(2147483648LL, ComputeSize(writer.root()));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(writer.Write());
  EXPECT_EQ("Error, overlay too large: 2147483648 bytes exceed the format limit of 2147483647\n",
            testing::internal::GetCapturedStdout());

  half->childLists[1]->total = 2147483647LL - 63;
  ComputeSize(writer.root());
  EXPECT_EQ(2147483647LL, writer.root()->size);
}

}  // namespace
}  // namespace lmk
