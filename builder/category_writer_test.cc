/*
 * Checks both sides of the size limit: 2147483648 bytes are refused with the message, while
 * 2147483647, the largest signed 32-bit value, passes silently.
 */
#include "builder/category_writer.h"

#include <gtest/gtest.h>

namespace lmk {
namespace {

TEST(OverlayWriter, RefusesAnOverlayBeyondTheFormatLimit) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(FitsTheFormat(2147483648LL));
  EXPECT_TRUE(FitsTheFormat(2147483647LL));
  EXPECT_EQ("Error, overlay too large: 2147483648 bytes exceed the format limit of 2147483647\n",
            testing::internal::GetCapturedStdout());
}

}  // namespace
}  // namespace lmk
