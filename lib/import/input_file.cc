#include "lib/import/input_file.h"

LMK_BEGIN_NAMESPACE

bool OpenInputFile(const std::string& name, FileReader* input, const MessageSink& messages) {
  // The reader opens neither a directory nor a device nor a socket.
  if (!input->Open(name)) {
    SendLine(messages, "Error, could not open input file %s\n", name.c_str());
    return false;
  }
  return true;
}

LMK_END_NAMESPACE
