// Everything that differs between POSIX and Windows: path separators, file
// and directory calls, listing a directory, the current directory, putting a
// finished file in place durably, process identity. Every file and directory
// call passes the fault seam (fault_seam.h).
#ifndef LMK_LIB_PLATFORM_PLATFORM_H_
#define LMK_LIB_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lmk {

// The separator this platform writes into paths.
char PathSeparator();

// True for every byte that separates directories in a path on this platform
// ("/" everywhere, and "\\" too on Windows).
bool IsPathSeparator(char c);

// An open file: a descriptor on POSIX, a handle on Windows.
using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

// Opens an existing file for reading; names are bytes as given on the
// command line. Never waits: a FIFO opens at once, with or without a
// writer (see AwaitPipeWriter).
FileHandle OpenFileForReading(const std::string& path);

enum class CreateMode {
  kTruncate,   // an existing file of that name is emptied
  kExclusive,  // fails when anything has that name, a dangling link included
};
// Creates a file for writing.
FileHandle CreateFileForWriting(const std::string& path, CreateMode mode);

// Reads up to `n` bytes: the number read, 0 at the end of the file, -1 on an
// error.
std::int64_t ReadFromFile(FileHandle file, void* data, std::size_t n);
// Reads up to `n` bytes at `offset` without moving the file's position, so
// that several threads may read one file at once: the number read, 0 at or
// past the end of the file, -1 on an error (a pipe has no offsets).
std::int64_t ReadFromFileAt(FileHandle file, std::uint64_t offset, void* data, std::size_t n);
// Writes all `n` bytes; false on an error.
bool WriteToFile(FileHandle file, const void* data, std::size_t n);
// Asks the system to start writing bytes [offset, offset + n) of `file` to
// the disk now, without waiting: the sync that finishes the file then finds
// little left to do. Only a hint; where the system has no such call, nothing
// happens.
void StartWriteback(FileHandle file, std::uint64_t offset, std::uint64_t n);
// Moves to `offset` from the start of the file.
bool SeekFile(FileHandle file, std::uint64_t offset);
// Length in bytes of a regular file; -1 for anything else (a pipe or a
// device has no length to tell) and when it cannot be measured.
std::int64_t FileLength(FileHandle file);
// False when the close reports an error (data may be lost).
bool CloseFile(FileHandle file);

// Creates a new directory; fails when anything of that name already exists,
// a link included.
bool CreateDirectoryExclusive(const std::string& path);

// Removes a directory with everything in it. Links inside are removed, never
// followed.
bool RemoveDirectoryTree(const std::string& path);

enum class InstallMode {
  kReplace,    // a file of that name is replaced; the new one keeps its permission bits
  kNoReplace,  // anything of that name stays, and `from` with it
};
enum class InstallResult {
  kInstalled,
  kNameTaken,    // kNoReplace only: something has the name
  kWriteFailed,  // the data could not be made durable; nothing moved
  kMoveFailed,   // the move failed; nothing moved
  kNotDurable,   // `to` holds the new file, but its name may not survive a power cut
};
// Gives the finished, closed file `from` the name `to` the durable way: its
// data reaches the disk first, then it takes the name in one step, then the
// directory entry reaches the disk too. At every moment `to` holds the old
// file whole or the new one whole.
InstallResult InstallFile(const std::string& from, const std::string& to, InstallMode mode);

bool RemoveFile(const std::string& path);

// An unnamed file, open for writing, in the directory of `beside` (the name
// it is to have): it has no name until InstallUnnamedFile gives it one, so a
// process that ends before, however it ends, leaves nothing behind. Its
// permission bits are a new file's, as CreateFileForWriting gives them.
// kNoFile with `*offered` false where the system or that directory's file
// system makes no such files (Linux without O_TMPFILE there, every other
// system): a named file is the way there. kNoFile with `*offered` true when
// it cannot be made for another reason (a missing or read-only directory).
FileHandle CreateUnnamedFile(const std::string& beside, bool* offered);

// Gives the open unnamed `file` the name `to` the durable way, as
// InstallFile does: synced, then named in one step, then the directory
// synced. kNoReplace links it to `to`, which fails with kNameTaken when
// anything has that name; kReplace links it to `hidden`, a new name in the
// same directory (kNameTaken when that one is taken), then moves it over
// `to`. The handle stays open either way; the caller closes it.
InstallResult InstallUnnamedFile(FileHandle file, const std::string& to, const std::string& hidden, InstallMode mode);

// Takes an exclusive lock on the file `path` names and holds it while the
// returned handle stays open, telling other processes that a writer is at
// work on the file (see RemoveFileIfUnlocked); a process that ends, however
// it ends, holds no lock any more. kNoFile when no lock was taken: with
// `*lost` true when the name no longer reaches a file (another process
// removed it first), false where there are no such locks (Windows, a file
// system without them).
FileHandle LockFile(const std::string& path, bool* lost);

// Removes the file `path` names only when nobody holds a lock on it (see
// LockFile); false when it stays. On Windows nothing is removed.
bool RemoveFileIfUnlocked(const std::string& path);

// True when anything has the name: a file, a directory, a link (a dangling
// one too), a file that cannot be read. False when it is missing, and when
// that cannot be told.
bool NameTaken(const std::string& path);

enum class PathKind {
  kMissing,    // nothing, or nothing that could be told
  kFile,       // a regular file
  kDirectory,
  kPipe,       // a FIFO, or a pipe handed down
  kDevice,     // a character or block device, a console, anything else
  kSocket,
};
// The kind of what `path` names, links followed.
PathKind KindOfPath(const std::string& path);
// The kind of an open file.
PathKind KindOfOpenFile(FileHandle file);

// A FIFO opened for reading before any writer has opened it reads as empty.
// Waits until a writer has opened it (or has opened and closed it again), so
// that its reads then end only where the writer ends. At once for any other
// file, and on Windows, where a pipe opens only once its server is there.
// False on an error.
bool AwaitPipeWriter(FileHandle file);

// The system's words for the failure of the last call on this thread that
// failed (errno, GetLastError), in one line.
std::string LastErrorText();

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

}  // namespace lmk

#endif  // LMK_LIB_PLATFORM_PLATFORM_H_
