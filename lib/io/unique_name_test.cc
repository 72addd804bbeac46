#include "lib/io/unique_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace lmk {
namespace {

// Threads that ask for names at the same time draw from engines of their
// own, seeded apart: their names do not repeat one another's (and a race
// checker sees no engine shared). The numbers are drawn from 10^9, so among
// 4,000 names a repeat or two may come by chance; engines seeded alike
// would repeat thousands.
TEST(UniqueName, ThreadsAtTheSameTimeGetNamesOfTheirOwn) {
  constexpr int kThreads = 8;
  constexpr int kNames = 500;
  std::vector<std::vector<std::string>> names(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&names, t] {
      for (int i = 0; i < kNames; ++i) names[static_cast<std::size_t>(t)].push_back(UniqueName("stem-"));
    });
  }
  for (std::thread& t : threads) t.join();
  std::set<std::string> distinct;
  for (const std::vector<std::string>& some : names) {
    for (const std::string& name : some) {
      EXPECT_EQ(name.rfind("stem-", 0), 0u) << name;
      distinct.insert(name);
    }
  }
  EXPECT_GE(distinct.size(), std::size_t{kThreads} * kNames - 2);
}

}  // namespace
}  // namespace lmk
