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

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/platform/fault_seam.h"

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

// A call the seam fails looks like a failing disk to the caller.
bool Faulted(FileCall call, std::string_view what) {
  if (!FileCallFails(call, what)) return false;
  SetLastError(ERROR_WRITE_FAULT);
  return true;
}

bool Faulted(FileCall call, FileHandle file) {
  if (!FileCallFails(call, file)) return false;
  SetLastError(ERROR_WRITE_FAULT);
  return true;
}

HANDLE Native(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

FileHandle Handle(HANDLE h) { return h == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(h); }

// Others may read our files, and removing a work directory must not wait
// for a handle of ours.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Deletes a file; one marked read-only is made writable first.
bool DeleteOneFile(const std::string& path, DWORD attributes) {
  if (Faulted(FileCall::kRemove, path)) return false;
  if (DeleteFileA(path.c_str())) return true;
  if ((attributes & FILE_ATTRIBUTE_READONLY) &&
      SetFileAttributesA(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
    return DeleteFileA(path.c_str()) != 0;
  }
  return false;
}

bool RemoveEmptyDirectory(const std::string& path) {
  return !Faulted(FileCall::kRemove, path) && RemoveDirectoryA(path.c_str()) != 0;
}

// One pass over a tree; false when anything in it stayed.
bool RemoveTreeOnce(const std::string& path) {
  if (Faulted(FileCall::kStat, path)) return false;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return IsMissingError(GetLastError());
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A junction or a symbolic link: the link goes, what it points to stays.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveEmptyDirectory(path);
    return DeleteOneFile(path, attributes);
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteOneFile(path, attributes);
  bool ok = true;
  WIN32_FIND_DATAA found;
  HANDLE find = Faulted(FileCall::kList, path) ? INVALID_HANDLE_VALUE : FindFirstFileA(Join(path, "*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (IsDotOrDotDot(found.cFileName)) continue;
      ok = RemoveTreeOnce(Join(path, found.cFileName)) && ok;
    } while (!Faulted(FileCall::kList, path) && FindNextFileA(find, &found));
    if (GetLastError() != ERROR_NO_MORE_FILES) ok = false;
    Faulted(FileCall::kClose, path);
    FindClose(find);
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    ok = false;
  }
  return RemoveEmptyDirectory(path) && ok;
}

}  // namespace

char PathSeparator() { return '\\'; }

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

FileHandle OpenFileForReading(const std::string& path) {
  if (Faulted(FileCall::kOpen, path)) return kNoFile;
  return Handle(CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
}

FileHandle CreateFileForWriting(const std::string& path, CreateMode mode) {
  if (Faulted(FileCall::kOpen, path)) return kNoFile;
  DWORD disposition = mode == CreateMode::kExclusive ? CREATE_NEW : CREATE_ALWAYS;
  return Handle(CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
}

std::int64_t ReadFromFile(FileHandle file, void* data, std::size_t n) {
  if (Faulted(FileCall::kRead, file)) return -1;
  DWORD got = 0;
  DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
  if (!::ReadFile(Native(file), data, want, &got, nullptr)) {
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;  // a pipe's end is the end of its data
  }
  return got;
}

std::int64_t ReadFromFileAt(FileHandle file, std::uint64_t offset, void* data, std::size_t n) {
  if (Faulted(FileCall::kRead, file)) return -1;
  // On a handle opened for synchronous reading the offset comes with the
  // call; the system serves such calls one after the other.
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
  if (!::ReadFile(Native(file), data, want, &got, &at)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;  // at or past the end
  }
  return got;
}

bool WriteToFile(FileHandle file, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    if (Faulted(FileCall::kWrite, file)) return false;
    DWORD put = 0;
    DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    if (!::WriteFile(Native(file), p, want, &put, nullptr) || put == 0) return false;
    p += put;
    n -= put;
  }
  return true;
}

void StartWriteback(FileHandle, std::uint64_t, std::uint64_t) {}

bool SeekFile(FileHandle file, std::uint64_t offset) {
  if (Faulted(FileCall::kSeek, file)) return false;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(Native(file), to, nullptr, FILE_BEGIN) != 0;
}

std::int64_t FileLength(FileHandle file) {
  LARGE_INTEGER size;
  if (Faulted(FileCall::kStat, file)) return -1;
  // A pipe or a console has no length of its data.
  if (GetFileType(Native(file)) != FILE_TYPE_DISK || !GetFileSizeEx(Native(file), &size)) return -1;
  return size.QuadPart;
}

bool CloseFile(FileHandle file) {
  bool faulted = Faulted(FileCall::kClose, file);
  return CloseHandle(Native(file)) != 0 && !faulted;
}

bool CreateDirectoryExclusive(const std::string& path) {
  if (Faulted(FileCall::kMkdir, path)) return false;
  // Fails with ERROR_ALREADY_EXISTS for anything of that name, a junction or
  // a symbolic link included.
  return CreateDirectoryA(path.c_str(), nullptr) != 0;
}

bool RemoveDirectoryTree(const std::string& path) {
  // A second pass takes what a passing failure left (a scanner that held a
  // file for a moment).
  return RemoveTreeOnce(path) || RemoveTreeOnce(path);
}

InstallResult InstallFile(const std::string& from, const std::string& to, InstallMode mode) {
  // Permission bits are not carried over: a new file takes its rights from
  // its directory as any other.
  if (Faulted(FileCall::kOpen, from)) return InstallResult::kWriteFailed;
  HANDLE h = CreateFileA(from.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return InstallResult::kWriteFailed;
  bool ok = !Faulted(FileCall::kSync, Handle(h)) && FlushFileBuffers(h) != 0;
  bool closeFaulted = Faulted(FileCall::kClose, Handle(h));
  ok = CloseHandle(h) != 0 && !closeFaulted && ok;
  if (!ok) return InstallResult::kWriteFailed;

  if (Faulted(FileCall::kRename, from + " -> " + to)) return InstallResult::kMoveFailed;
  // One rename on the same volume: `to` holds the old file or the new one,
  // never a part of either. Write-through returns once the move is on disk.
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
  DWORD flags = MOVEFILE_WRITE_THROUGH | (mode == InstallMode::kReplace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!MoveFileExA(from.c_str(), to.c_str(), flags)) {
    DWORD error = GetLastError();
    if (mode == InstallMode::kNoReplace &&
        (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ||
         GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES)) {
      return InstallResult::kNameTaken;
    }
    return InstallResult::kMoveFailed;
  }
  return InstallResult::kInstalled;
}

// Windows has no unnamed files and its writers' files are not locked
// against the sweep: named files, as before, and nothing is swept (a
// writer's open file could be deleted from under it here).
FileHandle CreateUnnamedFile(const std::string&, bool* offered) {
  *offered = false;
  return kNoFile;
}

InstallResult InstallUnnamedFile(FileHandle, const std::string&, const std::string&, InstallMode) {
  return InstallResult::kMoveFailed;
}

FileHandle LockFile(const std::string&, bool* lost) {
  *lost = false;
  return kNoFile;
}

bool RemoveFileIfUnlocked(const std::string&) { return false; }

bool RemoveFile(const std::string& path) {
  if (Faulted(FileCall::kRemove, path)) return false;
  return DeleteFileA(path.c_str()) != 0;
}

bool NameTaken(const std::string& path) {
  if (Faulted(FileCall::kStat, path)) return false;
  // The attributes of a link itself, whether or not its target exists.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

PathKind KindOfPath(const std::string& path) {
  if (Faulted(FileCall::kStat, path)) return PathKind::kMissing;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::kDevice;
  return PathKind::kFile;
}

PathKind KindOfOpenFile(FileHandle file) {
  if (Faulted(FileCall::kStat, file)) return PathKind::kMissing;
  switch (GetFileType(Native(file))) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info;
      if (!GetFileInformationByHandle(Native(file), &info)) return PathKind::kMissing;
      return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kDirectory : PathKind::kFile;
    }
    case FILE_TYPE_PIPE:
      return PathKind::kPipe;  // a named or an anonymous pipe (or a socket handed down)
    case FILE_TYPE_UNKNOWN:
      return GetLastError() == NO_ERROR ? PathKind::kDevice : PathKind::kMissing;
    default:
      return PathKind::kDevice;  // FILE_TYPE_CHAR: a console, NUL, a serial line
  }
}

// A client's end of a named pipe opens only once the server has made it, so
// there is nobody to wait for.
bool AwaitPipeWriter(FileHandle) { return true; }

std::string LastErrorText() {
  DWORD error = GetLastError();
  char buffer[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                           sizeof(buffer), nullptr);
  // The text comes with a line end, often after a full stop.
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ' || buffer[n - 1] == '.')) --n;
  if (n == 0) return "system error " + std::to_string(error);
  return std::string(buffer, n);
}

namespace {

// The volume serial number and file index of `path`, links followed.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  if (Faulted(FileCall::kStat, path)) return false;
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
  if (Faulted(FileCall::kList, path)) return false;
  HANDLE find = FindFirstFileA(Join(path, "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    // An empty root directory has not even "." and "..".
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  do {
    if (IsDotOrDotDot(found.cFileName)) continue;
    entries->push_back({found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (!Faulted(FileCall::kList, path) && FindNextFileA(find, &found));
  bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  Faulted(FileCall::kClose, path);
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

}  // namespace lmk
