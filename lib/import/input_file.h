// Opening the input file of a build, shared by both importers.
#ifndef LMK_LIB_INPUT_FILE_H_
#define LMK_LIB_INPUT_FILE_H_

#include <string>

#include "lib/io/file_reader.h"

namespace lmk {

// Opens `name` for reading; a directory or anything else that is not a
// readable file is reported as "Error, could not open input file".
bool OpenInputFile(const std::string& name, FileReader* input);

}  // namespace lmk

#endif  // LMK_LIB_INPUT_FILE_H_
