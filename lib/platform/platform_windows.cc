// The Windows side of the platform layer. Names are narrow strings in the
// ANSI code page throughout, the same bytes that argv and std::fopen use, so
// a name from the command line reaches every call unchanged.

// MSVC calls std::fopen unsafe; it is the call that takes the ANSI names.
#ifndef _CRT_SECURE_NO_WARNINGS
#define _CRT_SECURE_NO_WARNINGS
#endif

#include "lib/platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// <windows.h> maps these names to its own ANSI/wide functions.
#undef ReplaceFile

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lmk {

namespace {

bool IsDotOrDotDot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// `directory` joined with `name`; a directory that already ends in a
// separator (a drive's root, "C:\") gets no second one.
std::string Join(const std::string& directory, const char* name) {
  std::string path = directory;
  if (!path.empty() && !IsPathSeparator(path.back()) && path.back() != ':') path += '\\';
  path += name;
  return path;
}

bool IsMissingError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Deletes a file; one marked read-only is made writable first.
bool DeleteOneFile(const std::string& path, DWORD attributes) {
  if (DeleteFileA(path.c_str())) return true;
  if ((attributes & FILE_ATTRIBUTE_READONLY) &&
      SetFileAttributesA(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
    return DeleteFileA(path.c_str()) != 0;
  }
  return false;
}

}  // namespace

char PathSeparator() { return '\\'; }

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool CreateDirectoryExclusive(const std::string& path) {
  // Fails with ERROR_ALREADY_EXISTS for anything of that name, a junction or
  // a symbolic link included.
  return CreateDirectoryA(path.c_str(), nullptr) != 0;
}

bool RemoveDirectoryTree(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return IsMissingError(GetLastError());
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A junction or a symbolic link: the link goes, what it points to stays.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryA(path.c_str()) != 0;
    return DeleteOneFile(path, attributes);
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteOneFile(path, attributes);
  bool ok = true;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(Join(path, "*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (IsDotOrDotDot(found.cFileName)) continue;
      ok = RemoveDirectoryTree(Join(path, found.cFileName)) && ok;
    } while (FindNextFileA(find, &found));
    FindClose(find);
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    ok = false;
  }
  return RemoveDirectoryA(path.c_str()) != 0 && ok;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  // One rename on the same volume: `to` holds the old file or the new one,
  // never a part of either.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

PathKind KindOfPath(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::kOther;
  return PathKind::kFile;
}

namespace {

// The volume serial number and file index of `path`, links followed.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  // No access rights are needed to ask; backup semantics open directories too.
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(file, info) != 0;
  CloseHandle(file);
  return ok;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  if (!FileIdentity(a, &first) || !FileIdentity(b, &second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool StandardInputIsTerminal() {
  // Only a console has a console mode; the NUL device, which _isatty counts
  // as a terminal, has none.
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

void UseBinaryStandardOutput() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(Join(path, "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    // An empty root directory has not even "." and "..".
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  do {
    if (IsDotOrDotDot(found.cFileName)) continue;
    entries->push_back({found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(find, &found));
  bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(find);
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return complete;
}

std::string CurrentDirectory() {
  // A drive's root comes as "C:\", with its separator; any other directory
  // without one.
  DWORD size = GetCurrentDirectoryA(0, nullptr);
  for (int attempt = 0; size > 0 && attempt < 4; ++attempt) {
    std::string buffer(size, '\0');
    DWORD n = GetCurrentDirectoryA(size, buffer.data());
    if (n == 0) break;
    if (n < size) {
      buffer.resize(n);
      return buffer;
    }
    size = n;  // it grew in between: n is the size needed now
  }
  return std::string();
}

std::uint64_t ProcessId() { return static_cast<std::uint64_t>(GetCurrentProcessId()); }

void ExitProcess(int status) {
  std::fflush(stdout);
  // A negative status reaches the caller as its 32-bit pattern: -1 is
  // 0xFFFFFFFF, which cmd shows as %ERRORLEVEL% -1.
  std::exit(status);
}

}  // namespace lmk
