// LmkText as a whole program, for its main function and for hosts that run
// it in-process (the web module): the driver inside the memory reserve, with
// memory running out reported in one line.
#ifndef LMK_DUMPER_TEXT_PROGRAM_H_
#define LMK_DUMPER_TEXT_PROGRAM_H_

namespace lmk {

// RunLmkText's status for the arguments after argv[0], or -1 after "ERROR:
// not enough memory" on standard output (the arguments are copied inside the
// reserve too); messages that never reached standard output fail a run too.
int RunLmkTextProgram(int argc, char** argv);

}  // namespace lmk

#endif  // LMK_DUMPER_TEXT_PROGRAM_H_
