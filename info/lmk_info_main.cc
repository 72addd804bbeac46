// LmkInfo: checks, describes and draws an LMK or LMQ overlay file.
#include "info/info_program.h"
#include "runtime/interrupts.h"

int main(int argc, char** argv) {
  lmk::HandleInterrupts();
  return lmk::RunLmkInfoProgram(argc, argv);
}
