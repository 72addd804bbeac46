/*
 * Sets up interrupt handling before the build starts, and returns the build's result as the exit
 * status.
 */
#include "builder/build_driver.h"
#include "runtime/interrupts.h"

int main(int argc, char** argv) {
  lmk::HandleInterrupts();
  return lmk::RunLmkBuild(argc, argv);
}
