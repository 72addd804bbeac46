// LmkInfo as a whole program, for its main function and for hosts that run
// it in-process (the web module): the driver inside the memory reserve, with
// memory running out reported in one line.
#ifndef LMK_INFO_INFO_PROGRAM_H_
#define LMK_INFO_INFO_PROGRAM_H_

namespace lmk {

// RunLmkInfo's status for the arguments after argv[0], or 2 after "LmkInfo:
// not enough memory" on standard error (a failure of the machine, not of the
// file; the arguments are copied inside the reserve too).
int RunLmkInfoProgram(int argc, char** argv);

}  // namespace lmk

#endif  // LMK_INFO_INFO_PROGRAM_H_
