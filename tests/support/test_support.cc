/*
 * Gives tests temporary directories, whole-file reading and writing, and a way to run programs and
 * collect their status and output. Both platform versions of Run go through files in a fresh
 * TempDir instead of pipes: the input is written first, the child gets files as its standard
 * streams, and the output is read after it ends. RunProcess joins output and errors and has
 * LmkInfo check the overlay of a successful LmkBuild run; RunProcessSplit keeps the two apart and
 * makes no such check.
 */
#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#include "builder/build_command_line.h"
#include "builder/build_names.h"
#include "gtest/gtest.h"
#include "lib/platform/platform.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace lmk::test {

namespace {

std::string SystemTempDir() {
#if defined(_WIN32)
  char buffer[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof(buffer), buffer);
  // The returned length leaves out the zero byte. The path ends in a separator, which is trimmed
  // below because TempDir adds its own.
  std::string dir(buffer, n);
  while (!dir.empty() && IsPathSeparator(dir.back())) dir.pop_back();
  return dir;
#else
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR is treated like an unset one.
  return dir && *dir ? dir : "/tmp";
#endif
}

}  // namespace

TempDir::TempDir() {
  std::random_device random;
  // A candidate that cannot be created is dropped for one with a new random number; after 100 of
  // them the constructor throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = SystemTempDir() + PathSeparator() + "lmk_test_" +
                            std::to_string(ProcessId()) + "_" + std::to_string(random());
    if (CreateDirectoryExclusive(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

// Takes the contents along, so whatever a test needs from the directory must be read while the
// object lives.
TempDir::~TempDir() { RemoveDirectoryTree(path_); }

std::string TempDir::operator/(const std::string& name) const { return path_ + PathSeparator() + name; }

std::string Le32(std::int32_t value) {
  // Shifting an unsigned value gives the two's complement bytes for negative numbers too: 258
  // becomes 02 01 00 00 and -2 becomes FE FF FF FF.
  std::uint32_t u = static_cast<std::uint32_t>(value);
  std::string bytes(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return bytes;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, not as an error.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Directories count as well, unlike in ProgramOnPath, which accepts files only.
bool FileExists(const std::string& path) { return KindOfPath(path) != PathKind::kMissing; }

std::string ProgramOnPath(const std::string& name) {
#if defined(_WIN32)
  const char separator = ';';
#else
  const char separator = ':';
#endif
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, separator)) {
    // An empty item in PATH stands for the current directory. The name is used as given, so on
    // Windows it has to include its extension.
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (KindOfPath(candidate) == PathKind::kFile) return candidate;
  }
  return "";
}

std::vector<std::string> ListNames(const std::string& dir) {
  std::vector<DirectoryEntry> entries;
  ListDirectory(dir, &entries);
  std::vector<std::string> names;
  for (const DirectoryEntry& e : entries) names.push_back(e.name);
  return names;
}

#if defined(_WIN32)

namespace {

// Quotes one argument by the rules of CommandLineToArgvW.
std::string QuoteArgument(const std::string& arg) {
  // An empty argument needs its quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
    } else if (c == '"') {
      // Backslashes before a quote are doubled and one more escapes the quote itself: one
      // backslash and a quote become three backslashes and a quote.
      out.append(backslashes * 2 + 1, '\\');
      out += '"';
      backslashes = 0;
    } else {
      // Before any other character backslashes stand for themselves.
      out.append(backslashes, '\\');
      out += c;
      backslashes = 0;
    }
  }
  // Trailing backslashes are doubled, or the last would escape the closing quote.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

// Read as text, the way a Windows caller reads a console program: the
// program's text mode wrote every "\n" as "\r\n".
std::string ReadConsoleText(const std::string& path) {
  std::string raw = ReadFileBytes(path), text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

// One run; `started` tells whether the process started at all.
ProcessResult RunOnce(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workingDir, const std::string& input, bool split, bool* started) {
  TempDir io;
  std::string inPath = io / "stdin", outPath = io / "stdout", errPath = io / "stderr";
  WriteFileBytes(inPath, input);
  // TRUE makes the handles inheritable; the child gets them because CreateProcessA is told to
  // inherit as well.
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  HANDLE in = CreateFileA(inPath.c_str(), GENERIC_READ, FILE_SHARE_READ, &sa, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  // Without a split both streams share one handle and so one file position, which keeps their
  // texts in the order written instead of overwriting each other.
  HANDLE err = split ? CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr)
                     : out;
  std::string commandLine = QuoteArgument(program);
  for (const std::string& a : args) {
    commandLine += ' ';
    commandLine += QuoteArgument(a);
  }
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  // CreateProcessA takes a non-const command line, hence this zero-terminated copy.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  ProcessResult result;
  *started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            workingDir.c_str(), &si, &pi);
  // Read at once, before a later call can replace the error code.
  DWORD startError = *started ? 0 : GetLastError();
  if (*started) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    result.status = static_cast<int>(code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  // Open handles would keep TempDir from deleting these files on return.
  CloseHandle(in);
  CloseHandle(out);
  if (split) CloseHandle(err);
  result.output = ReadConsoleText(outPath);
  if (!*started) result.output += "(the process did not start: error " + std::to_string(startError) + ")\n";
  if (split) result.errors = ReadConsoleText(errPath);
  return result;
}

ProcessResult Run(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workingDir, const std::string& input, bool split) {
  // Under Wine on a loaded machine a process now and then fails to start,
  // or ends at once with -1 having run none of its code (every program here
  // writes a first line or a status of its own). A few more tries tell that
  // apart from a program that really fails, which fails every time.
  ProcessResult result;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt > 0) Sleep(250);
    bool started = false;
    result = RunOnce(program, args, workingDir, input, split, &started);
    // A status of -1 counts as a failed start only when nothing was written. If the fourth try
    // fails too, its result is returned as it is.
    bool neverRan = !started || (result.status == -1 && result.output.empty() && result.errors.empty());
    if (!neverRan) break;
  }
  return result;
}

}  // namespace

#else

namespace {

ProcessResult Run(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workingDir, const std::string& input, bool split) {
  TempDir io;
  std::string inPath = io / "stdin", outPath = io / "stdout", errPath = io / "stderr";
  WriteFileBytes(inPath, input);
  // The argument array is built before fork, so the child only has to make plain system calls
  // before execv. Its pointers lead into program and args, which outlive the call.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Empties the stdio buffers so that the child does not begin with a copy of unwritten text.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Opened before chdir, so that a relative temporary path still leads to the same files.
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = split ? open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : out;
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(workingDir.c_str()) != 0) {
      // _exit skips the exit handlers and stdio buffers copied from the test process. 127 is also
      // the status a shell gives for a command it cannot find.
      _exit(127);
    }
    // Runs after chdir, so a relative program path is looked up from workingDir.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ProcessResult result;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    // A child ended by a signal reports 128 plus its number, as shells do: signal 9 gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.output = ReadFileBytes(outPath);
  if (split) result.errors = ReadFileBytes(errPath);
  return result;
}

}  // namespace

#endif

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir, const std::string& input) {
  ProcessResult result = Run(program, args, workingDir, input, false);
  CheckBuiltOverlay(program, args, workingDir, result.status);
  return result;
}

ProcessResult RunProcessSplit(const std::string& program, const std::vector<std::string>& args,
                              const std::string& workingDir, const std::string& input) {
  return Run(program, args, workingDir, input, true);
}

void CheckBuiltOverlay(const std::string& program, const std::vector<std::string>& args,
                       const std::string& workingDir, int status) {
  // The path must equal LmkBuildPath() as a string, and failed builds have no overlay to check.
  if (program != LmkBuildPath() || status != 0) return;
  // The overlay's name as LmkBuild reads its command line.
  std::vector<std::string> copies = args;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  // The parser takes writable arguments, so argv points into copies, which must not change size
  // from here on.
  for (std::string& a : copies) argv.push_back(a.data());
  BuildCommandLine line = ReadBuildCommandLine(static_cast<int>(argv.size()), argv.data());
  if (line.action != BuildCommandLine::Action::kBuild) return;
  const std::string overlay = OutputBaseName(line.output, line.inputs[0]) + ".lmk";
  // Runs in the build's own directory because the overlay name may be relative; the "--" keeps a
  // name with a leading dash from being read as an option.
  ProcessResult info = Run(LmkInfoPath(), {"--check", "--", overlay}, workingDir, "", true);
  if (info.status != 0) {
    // Marks the test as failed without ending it, so the caller still gets its result.
    ADD_FAILURE() << "LmkInfo --check " << overlay << " (built in " << workingDir << ") ended with "
                  << info.status << ":\n" << info.output << info.errors;
  }
}

std::string LmkBuildPath() { return LMK_BUILD_PATH; }
std::string LmkTextPath() { return LMK_TEXT_PATH; }
std::string LmkInfoPath() { return LMK_INFO_PATH; }
std::string SourceDir() { return LMK_SOURCE_DIR; }

int ReportedStatus(int status) {
#if defined(_WIN32)
  return status;
#else
  // POSIX passes on only the low eight bits of an exit status, so -1 is seen as 255.
  return status & 0xFF;
#endif
}

}  // namespace lmk::test
