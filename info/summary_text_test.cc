#include "info/summary_text.h"

#include <string>

#include "gtest/gtest.h"
#include "info/overlay_summary.h"
#include "tests/support/lmk_fixtures.h"
#include "tests/support/test_source.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

std::string SummaryOf(const std::string& bytes) {
  test::TestSource source(bytes);
  return SummaryText("d.lmk", SummarizeOverlay(&source, false));
}

std::string Deleted(std::int32_t size) {
  std::string record(1, '\0');
  record += test::Le32(size);
  return record;
}

// A deleted record whose size field is below the five bytes of its head, or
// negative, is read as a record of five bytes (LmkText's reading): the bytes
// told are those it takes, never a negative size seen as unsigned.
TEST(SummaryText, DeletedRecordsOfEverySize) {
  struct Case {
    std::int32_t size;
    const char* line;
  };
  const Case cases[] = {
      {-1, "deleted       1 record, 5 bytes\n"},
      {INT32_MIN, "deleted       1 record, 5 bytes\n"},
      {0, "deleted       1 record, 5 bytes\n"},
      {4, "deleted       1 record, 5 bytes\n"},
      {5, "deleted       1 record, 5 bytes\n"},
  };
  const std::string point = test::Point2(100, 50, "A");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string text = SummaryOf(Deleted(c.size) + point);
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    EXPECT_NE(text.find("points        1\n"), std::string::npos) << text;
  }
  // A body read over whole: size 9 takes four bytes more.
  const std::string text = SummaryOf(Deleted(-7) + Deleted(9) + "abcd" + point);
  EXPECT_NE(text.find("deleted       2 records, 14 bytes\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace lmk
