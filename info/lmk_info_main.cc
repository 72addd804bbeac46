// LmkInfo: checks, describes and draws an LMK or LMQ overlay file.
#include <string>
#include <vector>

#include "info/info_driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return lmk::RunLmkInfo(args);
}
