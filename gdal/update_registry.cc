#include "gdal/update_registry.h"

#include <iterator>
#include <map>
#include <mutex>
#include <vector>

namespace lmk::ogr {

namespace {

// The only state the driver shares between datasets: which paths are
// watched. Flags whose datasets are gone are dropped as they are met.
struct Watchers {
  std::mutex lock;
  std::multimap<std::string, std::weak_ptr<std::atomic<bool>>> flags;
};

Watchers& TheWatchers() {
  static Watchers* watchers = new Watchers();  // never destroyed: datasets may close at exit
  return *watchers;
}

}  // namespace

std::shared_ptr<std::atomic<bool>> WatchReadings(const std::string& path) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  Watchers& watchers = TheWatchers();
  std::lock_guard<std::mutex> hold(watchers.lock);
  auto [first, last] = watchers.flags.equal_range(path);
  while (first != last) first = first->second.expired() ? watchers.flags.erase(first) : std::next(first);
  watchers.flags.emplace(path, flag);
  return flag;
}

void ReadingOpened(const std::string& path) {
  Watchers& watchers = TheWatchers();
  std::lock_guard<std::mutex> hold(watchers.lock);
  auto [first, last] = watchers.flags.equal_range(path);
  while (first != last) {
    if (std::shared_ptr<std::atomic<bool>> flag = first->second.lock()) {
      flag->store(true);
      ++first;
    } else {
      first = watchers.flags.erase(first);
    }
  }
}

}  // namespace lmk::ogr
