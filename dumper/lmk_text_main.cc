// LmkText: turns LMK and LMQ overlay files into POI text files.
#include "dumper/text_program.h"
#include "runtime/interrupts.h"

int main(int argc, char** argv) {
  lmk::HandleInterrupts();
  // Negative statuses go to the platform as they are.
  return lmk::RunLmkTextProgram(argc, argv);
}
