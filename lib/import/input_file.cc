#include "lib/import/input_file.h"

#include <cstdio>

#include "lib/platform/platform.h"

namespace lmk {

bool OpenInputFile(const std::string& name, FileReader* input) {
  // A directory opens for reading on some systems and then reads as nothing.
  if (KindOfPath(name) == PathKind::kDirectory || !input->Open(name)) {
    std::printf("Error, could not open input file %s\n", name.c_str());
    return false;
  }
  return true;
}

}  // namespace lmk
