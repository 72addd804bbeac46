// LmkText: turns LMK and LMQ overlay files into POI text files.
#include <string>
#include <vector>

#include "dumper/dumper_driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Negative statuses go to the platform as they are.
  return lmk::RunLmkText(args);
}
