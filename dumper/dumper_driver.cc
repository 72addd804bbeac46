#include "dumper/dumper_driver.h"

#include <cstdio>

#include "dumper/convert_overlay.h"
#include "dumper/directory_scan.h"
#include "dumper/text_command_line.h"
#include "dumper/text_help.h"
#include "dumper/text_name.h"
#include "lmk/version.h"
#include "runtime/thread_setting.h"

namespace lmk {

namespace {

// Counts a conversion that did not end the program.
void Count(int result, DumperRun* run) {
  if (result == kConverted) ++run->filesConverted;
  if (result == kOutputExists) ++run->filesFailed;
}

}  // namespace

int ConvertIfOverlay(const DirectoryEntry& entry, const std::string& fullPath, DumperRun* run,
                     WorkerPool& pool) {
  (void)entry;  // the full path already names it
  std::size_t extension = ExtensionStart(fullPath);
  if (extension == std::string::npos) return 0;
  // Messages, header and output name show the extension in small letters;
  // the file is still opened under its real name, which a case-sensitive file
  // system needs.
  std::string shown = fullPath;
  for (std::size_t i = extension; i < shown.size(); ++i) {
    if (shown[i] >= 'A' && shown[i] <= 'Z') shown[i] = static_cast<char>(shown[i] - 'A' + 'a');
  }
  std::string_view lowered = std::string_view(shown).substr(extension);
  if (lowered != ".lmq" && lowered != ".lmk") return 0;
  std::string output;
  if (!DeriveTextName(shown, &output)) return -1;
  int result = ConvertOverlay(shown, output, fullPath, pool, run->recoding);
  if (IsFatalStatus(result)) {
    run->ended = true;
    run->endStatus = result;
    return result;
  }
  Count(result, run);
  return 0;
}

int RunLmkText(const std::vector<std::string>& args) {
  TextCommandLine line = ReadTextCommandLine(args);
  if (line.action == TextCommandLine::Action::kHelp || line.action == TextCommandLine::Action::kVersion) {
    std::fputs(line.action == TextCommandLine::Action::kHelp ? kLmkTextHelp : kLmkTextVersion, stdout);
    std::fflush(stdout);
    return 0;
  }
  std::fputs("LmkText version " LMK_VERSION_STRING "\n", stdout);
  std::fputs("Usage:\n\tLmkText [filename.LMx] [output-file]\n", stdout);
  if (line.action == TextCommandLine::Action::kOptionError) {
    std::fputs(line.error.c_str(), stdout);
    std::fflush(stdout);
    return -1;
  }
  const std::vector<std::string>& files = line.files;
  if (files.size() >= 3) {
    std::fflush(stdout);
    return -1;
  }

  DumperRun run;
  run.recoding = line.recoding;
  // One pool for every file of the run; its threads start with the first
  // file large enough to need them.
  WorkerPool pool(ThreadSetting());
  int result = 0;
  if (files.empty()) {
    ScanVisit visit = [&run, &pool](const DirectoryEntry& entry, const std::string& fullPath) {
      return ConvertIfOverlay(entry, fullPath, &run, pool);
    };
    result = ScanCurrentDirectory("*.lmk", visit);
    if (result == 0) result = ScanCurrentDirectory("*.lmq", visit);
  } else {
    std::string output;
    if (files.size() == 2) {
      output = files[1];
    } else if (!DeriveTextName(files[0], &output)) {
      std::fputs("ERROR: not enough memory\n", stdout);
      std::fflush(stdout);
      return -1;
    }
    int converted = ConvertOverlay(files[0], output, files[0], pool, run.recoding);
    if (IsFatalStatus(converted)) {
      run.ended = true;
      run.endStatus = converted;
    }
    Count(converted, &run);
  }
  if (run.ended) {
    std::fflush(stdout);
    return run.endStatus;
  }

  if (run.filesFailed > 0 || run.filesConverted == 0) {
    std::printf("Note: %ld files converted, %ld files failed\n", static_cast<long>(run.filesConverted),
                static_cast<long>(run.filesFailed));
    std::fflush(stdout);
    // Only someone at a terminal can answer the wait. From a pipe, a file or
    // a script loop it would take a byte meant for the caller, or hang.
    // Any character, or the end of the input, ends it.
    if (StandardInputIsTerminal()) std::getchar();
    // Outputs that already existed are failures a script must see; a fatal
    // status stays as it is.
    if (result == 0 && run.filesFailed > 0) result = 1;
  }
  std::fflush(stdout);
  return result;
}

}  // namespace lmk
