// The strings of an input turned into the overlay's encoding, and the
// report of what that changed: how many strings, the first few of them,
// and how many bytes were not UTF-8 where UTF-8 was meant.
#ifndef LMK_LIB_IMPORT_STRING_RECODER_H_
#define LMK_LIB_IMPORT_STRING_RECODER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/import/import_options.h"
#include "lib/import/messages.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

class RecodingReport {
 public:
  // The string at `number` (a line, row, point or offset of the input) did
  // not fit the overlay's encoding as it was. Both texts in UTF-8.
  void Changed(std::int64_t number, std::string_view before, std::string_view after);
  void NotUtf8(std::size_t bytes) { notUtf8_ += bytes; }
  // Adds the report of a later part of the same input.
  void Merge(const RecodingReport& later);
  void Clear();
  bool empty() const { return changed_ == 0 && notUtf8_ == 0; }

  // The notes, after the import's count line: "Note: %d strings changed to
  // fit %s", up to five examples ("\tline 7: ..."), then the bytes that
  // were not UTF-8. `unit` is "line", "row", "point" or "offset".
  void Send(const MessageSink& messages, std::string_view unit, std::string_view encoding) const;

  static constexpr std::size_t kExamples = 5;

 private:
  struct Example {
    std::int64_t number;
    std::string before, after;
  };
  std::int64_t changed_ = 0;
  std::size_t notUtf8_ = 0;
  std::vector<Example> examples_;
};

class StringRecoder {
 public:
  // `from` is the input's encoding; none keeps the bytes as they are.
  StringRecoder(std::optional<TextEncoding> from, TextEncoding to);

  // True when Recode gives every string back unchanged.
  bool keepsBytes() const { return keep_; }
  const TextEncoding& to() const { return to_; }

  // The overlay's bytes for `text`: `text` itself when nothing is to be
  // done, else `*room`, which holds them. A change goes to `report` under
  // `number`.
  std::string_view Recode(std::string_view text, std::int64_t number, std::string* room,
                          RecodingReport* report) const;

 private:
  std::optional<TextEncoding> from_;
  TextEncoding to_;
  bool keep_;
};

LMK_END_NAMESPACE

#endif  // LMK_LIB_IMPORT_STRING_RECODER_H_
