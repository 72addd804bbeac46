#include "tests/support/fifo_feeder.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace lmk::test {

FifoFeeder::FifoFeeder(const std::string& path, std::string bytes, std::chrono::milliseconds delay)
    : path_(path) {
  EXPECT_EQ(0, ::mkfifo(path.c_str(), 0600)) << path;
  writer_ = std::thread([this, bytes = std::move(bytes), delay] {
    // A reader that goes before the end makes the write fail with EPIPE;
    // the signal it raises is held back on this thread and taken here.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    std::this_thread::sleep_for(delay);
    int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      std::size_t done = 0;
      while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
      }
      ::close(fd);
      written_ = done;
    }
    struct timespec now{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &now);
    done_ = true;
  });
}

FifoFeeder::~FifoFeeder() { Finish(); }

std::size_t FifoFeeder::Finish() {
  if (!writer_.joinable()) return written_;
  // A reader that comes and goes at once lets a waiting writer's open
  // return; its writes then fail.
  while (!done_) {
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  writer_.join();
  return written_;
}

}  // namespace lmk::test

#endif  // !_WIN32
