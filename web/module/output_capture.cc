/*
 * Swaps the process's standard descriptors for the life of one object. The constructor keeps
 * duplicates of the old ones and puts new ones in their places; the destructor flushes first, so
 * that late text still reaches the file, then puts the old ones back. Captures that overlap must
 * end in reverse order.
 */
#include "web/module/output_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace lmk::web {

OutputCapture::OutputCapture(const std::string& path) {
  std::fflush(stdout);
  std::fflush(stderr);
  // Appending: descriptors 1 and 2 need not share one position here.
  file_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  if (file_ == -1) return;
  savedOut_ = ::dup(STDOUT_FILENO);
  savedErr_ = ::dup(STDERR_FILENO);
  if (savedOut_ == -1 || savedErr_ == -1 || ::dup2(file_, STDOUT_FILENO) == -1 ||
      ::dup2(file_, STDERR_FILENO) == -1) {
    ::close(file_);
    // Makes ok() false; the duplicates already taken stay for the destructor to put back and
    // close.
    file_ = -1;
    return;
  }
  int empty = ::open("/dev/null", O_RDONLY);
  if (empty != -1) {
    savedIn_ = ::dup(STDIN_FILENO);
    ::dup2(empty, STDIN_FILENO);
    ::close(empty);
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // A failed write of an earlier run must not count against this one.
  std::clearerr(stdout);
  std::clearerr(stderr);
}

OutputCapture::~OutputCapture() {
  std::fflush(stdout);
  std::fflush(stderr);
  if (savedOut_ != -1) {
    ::dup2(savedOut_, STDOUT_FILENO);
    ::close(savedOut_);
  }
  if (savedErr_ != -1) {
    ::dup2(savedErr_, STDERR_FILENO);
    ::close(savedErr_);
  }
  if (savedIn_ != -1) {
    ::dup2(savedIn_, STDIN_FILENO);
    ::close(savedIn_);
  }
  if (file_ != -1) ::close(file_);
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

}  // namespace lmk::web
