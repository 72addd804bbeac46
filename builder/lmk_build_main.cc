#include "builder/build_driver.h"
#include "lib/platform/interrupts.h"

int main(int argc, char** argv) {
  lmk::HandleInterrupts();
  return lmk::RunLmkBuild(argc, argv);
}
