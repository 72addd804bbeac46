// Everything a program run prints to standard output and error, in the order
// it was printed and byte for byte, collected in one file instead of going to
// the page's console. Standard input reads as empty meanwhile: a page has no
// key to press.
#ifndef LMK_WEB_MODULE_OUTPUT_CAPTURE_H_
#define LMK_WEB_MODULE_OUTPUT_CAPTURE_H_

#include <string>

namespace lmk::web {

class OutputCapture {
 public:
  // Points descriptors 1 and 2 at `path` (created afresh); both streams run
  // unbuffered meanwhile, so that their lines keep the order of the calls.
  explicit OutputCapture(const std::string& path);
  // Flushes and gives the streams back their own descriptors.
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  bool ok() const { return file_ != -1; }

 private:
  int file_ = -1;
  int savedOut_ = -1;
  int savedErr_ = -1;
  int savedIn_ = -1;
};

}  // namespace lmk::web

#endif  // LMK_WEB_MODULE_OUTPUT_CAPTURE_H_
