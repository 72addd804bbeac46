// One run of LmkBuild: import, icon, loading, tree and writing, then the
// finished overlay replaces the output name in one step.
#ifndef LMK_BUILDER_BUILD_DRIVER_H_
#define LMK_BUILDER_BUILD_DRIVER_H_

namespace lmk {

// Returns the exit status: 0 when the overlay was made, 1 after any error.
int RunLmkBuild(int argc, char** argv);

}  // namespace lmk

#endif  // LMK_BUILDER_BUILD_DRIVER_H_
