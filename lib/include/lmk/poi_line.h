// One line of POI text: longitude, latitude and up to three strings, read by
// exactly the rules of LmkBuild. The line is taken as bytes and never
// changed; the result owns copies of its strings.
//
//   lmk::PoiLine line = lmk::ParsePoiLine("4.5, 52.25, \"Dom\", \"Domplein 21\"\r\n");
//   switch (line.outcome()) {
//     case lmk::PoiLineOutcome::kPoint:
//       use(line.longitude(), line.latitude(), line.name(), line.second(), line.third());
//       break;
//     case lmk::PoiLineOutcome::kIgnored: break;  // blank, or a comment
//     case lmk::PoiLineOutcome::kSyntaxError:
//     case lmk::PoiLineOutcome::kOutOfRange: report(...); break;
//     case lmk::PoiLineOutcome::kOutOfMemory: fail(...); break;
//   }
//
// The parse gives a PoiLine rather than an lmk::Result: a blank line or a
// comment is no failure, and a line that is not a point comes in two kinds
// that a reader of POI text tells apart (LmkBuild reports each with its own
// message). The one failure of the call itself, no memory for the copy of
// the line, is an outcome as well. PoiLine is [[nodiscard]], so its outcome
// cannot be dropped.
//
// The rules, in short: bytes 1 to 32 are whitespace. A line that is empty or
// whitespace, or whose first other byte is ';', is ignored. Then come two
// coordinates, each decimal ("-4.5") or sexagesimal ("4:30", "4:30:36",
// "4'30''36", "4'30\"36"), separated by whitespace and at most one comma;
// then up to three string fields, each quoted with either quote byte or
// running to the next comma. A field whose quote or comma never comes runs to
// the end of the line, less the carriage returns and line feeds there; the
// name loses its trailing whitespace. The point lies in range when
// -180 < longitude < 180 and -90 < latitude < 90. The line ends at its first
// zero byte, if it holds one.
#ifndef LMK_POI_LINE_H_
#define LMK_POI_LINE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

enum class PoiLineOutcome {
  kPoint,        // a point in range
  kIgnored,      // empty, whitespace only, or a comment
  kSyntaxError,  // not a point: the coordinates cannot be read
  kOutOfRange,   // well formed, but a coordinate lies out of its range
  kOutOfMemory,  // no memory for the copy of the line: nothing is known of it
};

class [[nodiscard]] LMK_API PoiLine {
 public:
  PoiLineOutcome outcome() const { return outcome_; }
  bool IsPoint() const { return outcome_ == PoiLineOutcome::kPoint; }

  // Degrees as the line gives them, and its strings. Set for kPoint and
  // kOutOfRange; zero and empty otherwise. The strings are views into this
  // PoiLine's own storage: valid until it is destroyed or assigned to. A
  // copy or a move gives views of its own.
  double longitude() const { return longitude_; }
  double latitude() const { return latitude_; }
  std::string_view name() const { return Field(0); }
  std::string_view second() const { return Field(1); }
  std::string_view third() const { return Field(2); }

 private:
  friend PoiLine ParsePoiLine(std::string_view line);

  struct Span {
    std::size_t at = 0;
    std::size_t length = 0;
  };
  std::string_view Field(int i) const {
    return std::string_view(text_).substr(fields_[i].at, fields_[i].length);
  }

  PoiLineOutcome outcome_ = PoiLineOutcome::kIgnored;
  double longitude_ = 0;
  double latitude_ = 0;
  std::string text_;  // the line, cut into its fields
  Span fields_[3];
};

// Parses one line of POI text, with or without its line end.
[[nodiscard]] LMK_API PoiLine ParsePoiLine(std::string_view line);

LMK_END_NAMESPACE

#endif  // LMK_POI_LINE_H_
