#include "dumper/text_output.h"

#include "lmk/point_line.h"
#include "runtime/interrupts.h"

namespace lmk {

TextOutput::~TextOutput() {
  if (staged_.temporary().empty()) return;
  std::string temporary = staged_.temporary();
  InterruptsHeld held;
  staged_.Abandon();
  ForgetFileOnInterrupt(temporary);
}

bool TextOutput::Open(const std::string& output) {
  // No file can have the empty name: refused here, before the input is
  // read, rather than when the finished text cannot take it.
  if (output.empty()) return false;
  // Made and registered in one stretch: an interrupt removes it.
  InterruptsHeld held;
  if (!staged_.Begin(output, ".LmkText-", StagedFile::Staging::kUnnamed)) return false;
  RemoveFileOnInterrupt(staged_.temporary());
  return true;
}

InstallResult TextOutput::Install() {
  std::string temporary = staged_.temporary();
  InstallResult result = staged_.Install(InstallMode::kNoReplace);
  // Once moved, the temporary name is gone; after a failure the file went too.
  if (!temporary.empty()) ForgetFileOnInterrupt(temporary);
  return result;
}

void TextOutput::Text(std::string_view text) {
  std::string converted;
  AppendPoiText(&converted, text);
  Raw(converted);
}

}  // namespace lmk
