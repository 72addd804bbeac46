// Everything that differs between POSIX and Windows: path separators, the
// directory operations of a run, listing a directory, the current directory,
// replacing a file in one step, process identity.
#ifndef LMK_LIB_PLATFORM_PLATFORM_H_
#define LMK_LIB_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lmk {

// The separator this platform writes into paths.
char PathSeparator();

// True for every byte that separates directories in a path on this platform
// ("/" everywhere, and "\\" too on Windows).
bool IsPathSeparator(char c);

// Opens a file like std::fopen; names are bytes as given on the command line.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Creates a new directory; fails when anything of that name already exists,
// a link included.
bool CreateDirectoryExclusive(const std::string& path);

// Removes a directory with everything in it. Links inside are removed, never
// followed.
bool RemoveDirectoryTree(const std::string& path);

// Moves `from` over `to` in one step, replacing any file of that name.
bool ReplaceFile(const std::string& from, const std::string& to);

// Moves `from` to `to` unless something of that name exists; false then,
// and `from` stays.
bool MoveFileNoReplace(const std::string& from, const std::string& to);

bool RemoveFile(const std::string& path);

enum class PathKind { kMissing, kFile, kDirectory, kOther };
PathKind KindOfPath(const std::string& path);

// True when both names reach one existing file, however they are spelt and
// whatever links lead there: the same device and inode, or on Windows the
// same volume serial number and file index.
bool SameFile(const std::string& a, const std::string& b);

// True when standard input is an interactive terminal (a console), not a
// pipe, a file or a device.
bool StandardInputIsTerminal();

// Makes standard output pass bytes as they are: on Windows its text mode
// would turn the "\r\n" of POI text lines into "\r\r\n". No effect on POSIX.
void UseBinaryStandardOutput();

struct DirectoryEntry {
  std::string name;
  bool isDirectory;
};

// Lists `path` (without "." and ".."), in byte order of the names.
bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* entries);

// Absolute path of the current directory; empty on failure.
std::string CurrentDirectory();

// A number that differs between processes running at the same time.
std::uint64_t ProcessId();

// Ends the process with `status`, flushing standard output.
[[noreturn]] void ExitProcess(int status);

}  // namespace lmk

#endif  // LMK_LIB_PLATFORM_PLATFORM_H_
