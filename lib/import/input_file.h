// Opening the input file of a build, shared by both importers.
#ifndef LMK_LIB_INPUT_FILE_H_
#define LMK_LIB_INPUT_FILE_H_

#include <cstddef>
#include <string>

#include "lib/import/messages.h"
#include "lib/io/file_reader.h"
#include "lmk/config.h"

LMK_BEGIN_NAMESPACE

// Opens `name` for reading: a regular file, or a pipe read as a stream. A
// directory, a device, a socket or anything that cannot be read is reported
// to `messages` as "Error, could not open input file".
bool OpenInputFile(const std::string& name, FileReader* input, const MessageSink& messages);

// The buffer of an import's reader: the importers read their chunks past
// it, so it is kept small.
inline constexpr std::size_t kInputReaderBuffer = 64 << 10;

LMK_END_NAMESPACE

#endif  // LMK_LIB_INPUT_FILE_H_
