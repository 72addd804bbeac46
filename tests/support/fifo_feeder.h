// A FIFO's writer on a thread of the test: it opens the FIFO for writing
// (which waits for a reader, a program under test), writes its bytes and
// closes it, so the reader sees the stream end where the bytes end. POSIX
// only.
#ifndef LMK_TESTS_FIFO_FEEDER_H_
#define LMK_TESTS_FIFO_FEEDER_H_

#if !defined(_WIN32)

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace lmk::test {

class FifoFeeder {
 public:
  // Makes the FIFO `path` (nothing may have that name) and starts writing
  // `bytes` to it once `delay` has passed: a delay lets the reader open the
  // FIFO before any writer has.
  FifoFeeder(const std::string& path, std::string bytes,
             std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  ~FifoFeeder();
  FifoFeeder(const FifoFeeder&) = delete;
  FifoFeeder& operator=(const FifoFeeder&) = delete;

  // Waits for the writer. A writer that no reader ever took is let go, so a
  // program that refused the FIFO cannot hang the test. Returns how many
  // bytes the writer wrote.
  std::size_t Finish();

 private:
  std::string path_;
  std::atomic<bool> done_{false};
  std::size_t written_ = 0;
  std::thread writer_;
};

}  // namespace lmk::test

#endif  // !_WIN32

#endif  // LMK_TESTS_FIFO_FEEDER_H_
