#include "builder/build_driver.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "builder/build_command_line.h"
#include "builder/build_help.h"
#include "builder/build_names.h"
#include "lib/import/imported_points.h"
#include "lib/import/input_file.h"
#include "builder/category_slot.h"
#include "builder/category_table.h"
#include "builder/icon_file.h"
#include "builder/category_writer.h"
#include "lib/import/import_input.h"
#include "lib/import/input_kind.h"
#include "builder/work_directory.h"
#include "runtime/allocation_reserve.h"
#include "runtime/thread_setting.h"
#include "lmk/lmk_record.h"
#include "lmk/version.h"
#include "lib/platform/memory_hints.h"
#include "lib/platform/platform.h"

namespace lmk {

namespace {

// The importers' lines go to standard output through the same stream as
// LmkBuild's own printf calls, so that they keep their place among them.
void PrintLine(std::string_view line) { std::fwrite(line.data(), 1, line.size(), stdout); }

// The stages after the import: the imported points become their category,
// whose tree is built and written. False after a fatal error, whose message
// has been printed.
bool Write(const WorkDirectory& work, ImportedPoints* imported, WorkerPool& pool) {
  CategorySlotSet slots;
  if (imported->bounds.count > 0) {
    std::uint8_t recordType = imported->extended ? kLmkExtendedPoint : kLmkPoint;
    imported->table->Finish(recordType, CategoryBox(imported->bounds.box), pool);
    slots.Adopt(kImportCategory, std::move(imported->table));
  }
  {
    OverlayWriter writer(&slots, work.out(), pool);
    if (!writer.Open() || !writer.WriteAll()) return false;
  }
  return slots.CloseDescriptionLog();
}

int Build(int argc, char** argv, WorkDirectory* work) {
  BuildCommandLine line = ReadBuildCommandLine(argc, argv);
  if (line.action == BuildCommandLine::Action::kHelp || line.action == BuildCommandLine::Action::kVersion) {
    std::fputs(line.action == BuildCommandLine::Action::kHelp ? kLmkBuildHelp : kLmkBuildVersion, stdout);
    return 0;
  }
  const char* program = argc > 0 ? argv[0] : "LmkBuild";
  std::printf("%s version " LMK_VERSION_STRING "\n", program);
  if (line.action == BuildCommandLine::Action::kOptionError) {
    std::fputs(line.error.c_str(), stdout);
    std::printf("Usage: %s inputfile [outputfile]\n", program);
    return 1;
  }
  if (line.action == BuildCommandLine::Action::kUsageError) {
    std::printf("ERROR: Usage: %s inputfile [outputfile]\n", program);
    return 1;
  }
  const std::vector<std::string>& inputs = line.inputs;
  std::string base = OutputBaseName(line.output, inputs[0]);
  std::string overlay = base + ".lmk";
  std::string icon = base + ".bmp";

  // The work files live beside the output, so the finished overlay can be
  // moved over the output name in one step.
  std::string attempted;
  if (!work->Create(DirectoryPrefix(overlay), &attempted)) {
    std::printf("Error, could not create work directory %s\n", attempted.c_str());
    return 1;
  }

  // A kind that a name gives is confirmed by how the file begins; its
  // reader is kept, so that a pipe is read once. One that cannot be opened
  // is POI text here, and its error comes when the inputs are opened.
  std::vector<InputKind> kinds;
  std::vector<std::unique_ptr<FileReader>> readers;
  for (const std::string& input : inputs) {
    InputKind kind = IsLegacyInputName(input) ? InputKind::kLmq : KindOfName(input);
    readers.push_back(nullptr);
    if (kind != InputKind::kLmq && kind != InputKind::kPoiText) {
      auto reader = std::make_unique<FileReader>(kInputReaderBuffer);
      if (reader->Open(input)) {
        kind = ConfirmKind(kind, reader->Peek(kKindHeadBytes), line.import);
        readers.back() = std::move(reader);
      } else {
        kind = InputKind::kPoiText;
      }
    }
    kinds.push_back(kind);
  }

  std::printf("INPUT:\n");
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string_view label = KindLabel(kinds[i]);
    std::printf("\t%d) \"%s\"  %.*s\n", static_cast<int>(i + 1), inputs[i].c_str(),
                static_cast<int>(label.size()), label.data());
  }
  std::printf("OUTPUT:\n\t1) \"%s\"\n\t2) \"%s\"\n", overlay.c_str(), icon.c_str());

  // The user's icon is read before any input, so that a file no icon can be
  // made from stops the run with nothing written.
  BmpIcon ownIcon;
  if (line.icon && !ReadIconOption(*line.icon, &ownIcon)) return 1;

  // Every input is opened before any is read, so that one that cannot be
  // opened stops the run before anything is imported.
  const MessageSink plain = PrintLine;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    // The overlay would replace the input it is made from. Names spelt
    // apart ("x.lmk", "./x.lmk", a link) can still reach one file.
    if (KindOfPath(input) != PathKind::kDirectory && SameFile(input, overlay)) {
      std::printf("Error, output file %s is the input file\n", overlay.c_str());
      return 1;
    }
    if (readers[i]) continue;
    readers[i] = std::make_unique<FileReader>(kInputReaderBuffer);
    if (!OpenInputFile(input, readers[i].get(), plain)) return 1;
  }

  // One pool for the whole run, of the size the user set; its threads start
  // with the first stage that has work for them.
  WorkerPool pool(ThreadSetting());
  // The points stay in memory, in the form the record table needs.
  ImportedPoints imported;
  // All inputs go into one overlay, their points in the order given.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    const MessageSink messages = line.outputOption ? PrefixedSink(input + ": ", plain) : plain;
    ImportFacts facts;
    if (!ImportInput(kinds[i], input, readers[i].get(), line.import, &imported, pool, messages, &facts)) return 1;
    readers[i].reset();  // its descriptor is not needed any more
    if (facts.looksUtf8) {
      // Once per input, on standard error: standard output is the seed's.
      std::fflush(stdout);
      std::fprintf(stderr, "LmkBuild: %s looks like UTF-8; the device reads CP1252: use --encoding=UTF-8\n",
                   input.c_str());
    }
  }

  const unsigned char* iconBytes = line.icon ? ownIcon.bytes.data() : kIconBytes;
  if (WriteIconFile(icon, work->out() + "poi.bmp", iconBytes) == IconResult::kWriteFailed) return 1;

  std::string finished = CategoryFileName(work->out(), kImportCategory);
  bool made = imported.bounds.count > 0;
  if (!Write(*work, &imported, pool)) return 1;
  if (!made) {
    work->Remove();
    std::printf("Error, no locations read: no overlay written\n");
    return 1;
  }
  // Durably, in one step; the old overlay's permission bits carry over.
  if (InstallFile(finished, overlay, InstallMode::kReplace) != InstallResult::kInstalled) {
    std::printf("Error, could not write file %s\n", overlay.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int RunLmkBuild(int argc, char** argv) {
  KeepFreedMemory();
  WorkDirectory work;
  int status;
  if (!ReserveMemoryForAllocationFailure()) {
    // Too little even to throw: nothing has been made yet.
    std::printf("ERROR: not enough memory\n");
    status = 1;
  } else {
    try {
      status = Build(argc, argv, &work);
    } catch (const std::bad_alloc&) {
      std::printf("ERROR: not enough memory\n");
      status = 1;
    }
  }
  work.Remove();
  // Messages that never reached their reader are a failure too.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
  return status;
}

}  // namespace lmk
