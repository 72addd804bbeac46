#include "lib/import/input_file.h"

#include "lib/platform/platform.h"

LMK_BEGIN_NAMESPACE

bool OpenInputFile(const std::string& name, FileReader* input, const MessageSink& messages) {
  // A directory opens for reading on some systems and then reads as nothing.
  if (KindOfPath(name) == PathKind::kDirectory || !input->Open(name)) {
    SendLine(messages, "Error, could not open input file %s\n", name.c_str());
    return false;
  }
  return true;
}

LMK_END_NAMESPACE
