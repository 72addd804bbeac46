#include "dumper/text_output.h"

#include "lmk/point_line.h"

#include "lib/platform/interrupts.h"
#include "lib/unique_name.h"

namespace lmk {

namespace {

// A hidden name of fixed length in the output's directory, so that the text
// can take its name there in one step, however long the output's own name.
std::string TemporaryName(const std::string& output) {
  std::size_t directory = 0;
  for (std::size_t i = output.size(); i > 0; --i) {
    if (IsPathSeparator(output[i - 1])) {
      directory = i;
      break;
    }
  }
  // "C:name" on Windows: the drive's current directory.
  if (directory == 0 && PathSeparator() == '\\' && output.size() >= 2 && output[1] == ':') directory = 2;
  return output.substr(0, directory) + UniqueName(".LmkText-") + ".tmp";
}

}  // namespace

bool TextOutput::Open(const std::string& output) {
  Discard();
  for (int attempt = 0; attempt < 50; ++attempt) {
    // Known before the file exists, so that nothing can leave it unknown.
    temporary_ = TemporaryName(output);
    bool made;
    {
      // Made and registered in one stretch: an interrupt removes it.
      InterruptsHeld held;
      made = writer_.Open(temporary_, CreateMode::kExclusive);
      if (made) RemoveFileOnInterrupt(temporary_);
    }
    if (made) return true;
    bool taken = NameTaken(temporary_);
    temporary_.clear();
    // Only a name that is taken is worth another try.
    if (!taken) break;
  }
  return false;
}

void TextOutput::Text(std::string_view text) {
  std::string converted;
  AppendPoiText(&converted, text);
  Raw(converted);
}

InstallResult TextOutput::Install(const std::string& output) {
  InstallResult result = InstallFile(temporary_, output, InstallMode::kNoReplace);
  if (result == InstallResult::kInstalled || result == InstallResult::kNotDurable) temporary_.clear();
  return result;
}

void TextOutput::Discard() {
  if (writer_.isOpen()) writer_.Close();
  if (temporary_.empty()) return;
  InterruptsHeld held;
  RemoveFile(temporary_);
  ForgetFileOnInterrupt(temporary_);
  temporary_.clear();
}

}  // namespace lmk
