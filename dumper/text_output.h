// The POI text file: byte-identical on every platform, with each line feed
// written as a carriage return and a line feed, the way text mode writes it
// on Windows, one inside a string included.
#ifndef LMK_DUMPER_TEXT_OUTPUT_H_
#define LMK_DUMPER_TEXT_OUTPUT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/file_writer.h"

namespace lmk {

class TextOutput {
 public:
  TextOutput() : writer_(4 << 20) {}

  // Creates or empties `path`.
  bool Open(const std::string& path) { return writer_.Open(path); }

  // Writes `text`, every line feed in it as "\r\n".
  void Text(std::string_view text);
  // Writes bytes known to hold no line feed, as they are.
  void Raw(const char* data, std::size_t n) { writer_.Write(data, n); }
  void Raw(std::string_view text) { writer_.Write(text.data(), text.size()); }

  // True once any write of the file failed.
  bool failed() const { return writer_.failed(); }
  // Flushes and closes; false when anything written was lost.
  bool Close() { return writer_.Close(); }

 private:
  FileWriter writer_;
};

}  // namespace lmk

#endif  // LMK_DUMPER_TEXT_OUTPUT_H_
