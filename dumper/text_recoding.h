// How LmkText writes the strings of an overlay: as they are stored, or
// read as the overlay's encoding has them and written in another.
#ifndef LMK_DUMPER_TEXT_RECODING_H_
#define LMK_DUMPER_TEXT_RECODING_H_

#include <optional>
#include <string>
#include <string_view>

#include "lib/import/import_options.h"

namespace lmk {

struct TextRecoding {
  // The encoding of the text written; none: the stored bytes as they are.
  std::optional<TextEncoding> output;
  // How the overlay's strings are read; none: each string by the readers'
  // rule (UTF-8 when it is valid UTF-8 above ASCII, else CP1252).
  std::optional<TextEncoding> overlay;

  bool keepsBytes() const { return !output.has_value(); }

  // `stored` (one string of a point, as the reader cut it) in the output's
  // encoding. A character the output's page lacks becomes its base letters,
  // an ASCII stand-in or "?".
  std::string Recode(std::string_view stored) const;
};

}  // namespace lmk

#endif  // LMK_DUMPER_TEXT_RECODING_H_
