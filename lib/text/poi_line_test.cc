#include "lmk/poi_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lib/text/poi_fields.h"
#include "tests/support/test_support.h"

namespace lmk {
namespace {

// Control bytes escaped, for messages.
std::string Shown(std::string_view bytes) {
  std::string shown;
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127) {
      shown += c;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[b >> 4];
      shown += kHex[b & 15];
    }
  }
  return shown;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The public parse of `bytes` against the in-place parse of the same bytes
// with a zero byte behind them; "" when they agree.
std::string Disagreement(std::string_view bytes) {
  std::vector<char> buffer(bytes.begin(), bytes.end());
  buffer.push_back('\0');
  PoiFields fields;
  int result = ParsePoiFields(buffer.data(), &fields);
  PoiLine line = ParsePoiLine(bytes);
  const PoiLineOutcome expected = result == kPoiPoint        ? PoiLineOutcome::kPoint
                                  : result == kPoiIgnored    ? PoiLineOutcome::kIgnored
                                  : result == kPoiOutOfRange ? PoiLineOutcome::kOutOfRange
                                                             : PoiLineOutcome::kSyntaxError;
  if (line.outcome() != expected) return "outcome of " + Shown(bytes);
  if (result != kPoiPoint && result != kPoiOutOfRange) {
    bool empty = line.longitude() == 0 && line.latitude() == 0 && line.name().empty() &&
                 line.second().empty() && line.third().empty();
    return empty ? "" : "fields of a line that is no point: " + Shown(bytes);
  }
  if (!SameBits(fields.longitude, line.longitude()) || !SameBits(fields.latitude, line.latitude())) {
    return "coordinates of " + Shown(bytes);
  }
  if (line.name() != fields.name || line.second() != fields.second || line.third() != fields.third) {
    return "strings of " + Shown(bytes);
  }
  return "";
}

// The public parse runs the same rules as LmkBuild's in-place parse: over
// the fuzz seeds (each line, and each file as one line) and over lines
// made of the pieces the rules turn on.
TEST(ParsePoiLine, AgreesWithTheInPlaceParse) {
  int points = 0, outOfRange = 0;
  auto check = [&](std::string_view bytes) {
    EXPECT_EQ("", Disagreement(bytes));
    PoiLine line = ParsePoiLine(bytes);
    points += line.outcome() == PoiLineOutcome::kPoint;
    outOfRange += line.outcome() == PoiLineOutcome::kOutOfRange;
  };

  const std::string seeds = test::SourceDir() + "/fuzz/seeds/poi_line";
  const std::vector<std::string> names = test::ListNames(seeds);
  ASSERT_FALSE(names.empty()) << seeds;
  for (const std::string& name : names) {
    const std::string bytes = test::ReadFileBytes(seeds + "/" + name);
    check(bytes);
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t feed = bytes.find('\n', at);
      std::size_t end = feed == std::string::npos ? bytes.size() : feed + 1;
      check(std::string_view(bytes).substr(at, end - at));
      at = end;
    }
  }

  // The first four start a line like a point.
  const std::string pieces[] = {"4",     "52.25", "-",    "180",    "0",   "7",   "123456789012345678",
                                ":",     "'",     "''",   "\"",     ",",   " ",   "\t",
                                "\r",    "\n",    ";",    "Name",   "a b", "-90", "89.99",
                                "\xE9",  "+",     ".",    "4:30:6", "x",   std::string(1, '\0')};
  constexpr std::uint64_t kPieces = sizeof pieces / sizeof pieces[0];
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int round = 0; round < 40000; ++round) {
    std::string bytes;
    // Most lines start like a point, so that the fields are reached.
    if (round % 4 != 0) bytes = pieces[next() % 4] + " " + pieces[next() % 4] + " ";
    for (std::uint64_t n = next() % 12; n > 0; --n) bytes += pieces[next() % kPieces];
    check(bytes);
  }
  // The lines reach the outcomes that carry fields, not only the errors.
  EXPECT_GT(points, 10000);
  EXPECT_GT(outOfRange, 5000);
}

// The strings stay with the result, however it is copied or moved and
// whatever becomes of the bytes it was parsed from: a short line, kept in
// the string itself, and a long one, kept on the heap.
TEST(ParsePoiLine, StringsLiveInTheResult) {
  for (std::size_t length : {1, 400}) {
    const std::string name(length, 'n');
    std::string text = "1 2 \"" + name + "\" , b, c\r\n";
    PoiLine parsed = ParsePoiLine(text);
    text.assign(text.size(), 'x');
    std::vector<PoiLine> kept;
    for (int i = 0; i < 20; ++i) kept.push_back(parsed);  // moves them as it grows
    PoiLine moved = std::move(parsed);
    PoiLine assigned;
    assigned = kept.back();
    for (const PoiLine* line : {&moved, &assigned, &kept.front()}) {
      ASSERT_EQ(PoiLineOutcome::kPoint, line->outcome());
      EXPECT_EQ(name, line->name());
      EXPECT_EQ("b", line->second());
      EXPECT_EQ("c", line->third());
    }
  }
}

TEST(ParsePoiLine, WhatEachOutcomeHolds) {
  // Out of range: what the line gives, to tell which coordinate it was.
  PoiLine far = ParsePoiLine("0 90 \"Name\" , \"x\"\n");
  EXPECT_EQ(PoiLineOutcome::kOutOfRange, far.outcome());
  EXPECT_FALSE(far.IsPoint());
  EXPECT_EQ(90, far.latitude());
  EXPECT_EQ("Name", far.name());
  EXPECT_EQ("x", far.second());
  // A zero byte ends the line, as the end of the text does.
  PoiLine cut = ParsePoiLine(std::string_view("1 2 a\0, b", 9));
  ASSERT_TRUE(cut.IsPoint());
  EXPECT_EQ("a", cut.name());
  EXPECT_EQ("", cut.second());
  EXPECT_EQ(PoiLineOutcome::kIgnored, ParsePoiLine(std::string_view("\0 1 2 a", 7)).outcome());
  // A line that is no point holds nothing, though its coordinates were read.
  PoiLine bad = ParsePoiLine("4.5;52.25 Name");
  EXPECT_EQ(PoiLineOutcome::kSyntaxError, bad.outcome());
  EXPECT_EQ(0, bad.longitude());
  EXPECT_EQ("", bad.name());
  EXPECT_EQ(PoiLineOutcome::kIgnored, ParsePoiLine("").outcome());
  EXPECT_EQ(PoiLineOutcome::kIgnored, PoiLine().outcome());
}

}  // namespace
}  // namespace lmk
