// The POI text file: byte-identical on every platform, with each line feed
// written as a carriage return and a line feed, the way text mode writes it
// on Windows, one inside a string included.
//
// The text is written to a new temporary file beside the output and takes
// the output's name only when it is whole and on the disk, and only if
// nothing has that name by then: the output name never holds part of a
// text, and an existing file, directory or link there is never touched.
// Where the system allows, the temporary file has no name at all until then,
// so that even a run that is killed leaves nothing behind; elsewhere it has
// a hidden, locked name that an interrupt removes and that a later run in
// the directory removes when a kill left it.
#ifndef LMK_DUMPER_TEXT_OUTPUT_H_
#define LMK_DUMPER_TEXT_OUTPUT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/io/staged_file.h"

namespace lmk {

class TextOutput {
 public:
  // A text that was not put in place is removed as the object goes.
  TextOutput() : staged_(4 << 20) {}
  ~TextOutput();
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // Creates the temporary file for a text that is to be named `output`; an
  // interrupt removes it until it has its name (a named one, that is: an
  // unnamed one goes with the process).
  bool Open(const std::string& output);

  // Writes `text`, every line feed in it as "\r\n".
  void Text(std::string_view text);
  // Writes bytes known to hold no line feed, as they are.
  void Raw(const char* data, std::size_t n) { staged_.writer().Put(data, n); }
  void Raw(std::string_view text) { staged_.writer().Put(text.data(), text.size()); }

  // True once any write of the file failed.
  bool failed() const { return staged_.writer().failed(); }
  // Flushes and closes; false when anything written was lost.
  bool Close() { return staged_.Close(); }
  // Gives the closed text the name given to Open, durably and without
  // replacing anything. kInstalled and kNotDurable leave the text there;
  // after every other result the temporary file is gone.
  InstallResult Install();

 private:
  StagedFile staged_;
};

}  // namespace lmk

#endif  // LMK_DUMPER_TEXT_OUTPUT_H_
