#include "builder/build_driver.h"

int main(int argc, char** argv) { return lmk::RunLmkBuild(argc, argv); }
