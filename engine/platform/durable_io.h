#pragma once
// The file operations a crash-safe commit is made of: new files written
// beside a page, names given without replacing anything, and flushes that a
// caller issues for a whole group of files at once. Every function returns 0
// or an error code in the platform's own numbering (errno; GetLastError on
// Windows, where fd carries the file's handle, as in page_io.h).
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Creates path, which must not exist (kErrorExists otherwise), open for
// reading and writing, owner-only until SetFileMode (on Windows others may
// read it, not write it).
int CreateNewFile(const std::string& path, int& fd);

// Opens an existing file for reading only.
int OpenForReading(const std::string& path, int& fd);

// Writes bytes at offset.
int WriteAt(int fd, std::uint64_t offset, std::string_view bytes);

// Writes bytes at offset and cuts the file at the end of them (when it was
// longer, as size says): the bytes before offset are neither written nor
// dirtied.
int RewriteFrom(int fd, std::uint64_t offset, std::string_view bytes, std::uint64_t size);

// Appends bytes at the end of the file.
int AppendAll(int fd, std::string_view bytes);

// Puts the permission bits of mode on the file. On Windows mode holds file
// attributes, as PageStat::mode does there: the hidden, system, archive and
// not-indexed ones are put, the others left as they are.
int SetFileMode(int fd, unsigned mode);

// Returns once the file's data, and what is needed to read it back, is on disk.
int FlushFile(int fd);
// Whether FlushFileSystem flushes a whole file system. Windows lets only an
// administrator flush a volume: there it flushes the one file, and a caller
// that needs a group on disk flushes each of its files (FlushFile).
bool CanFlushFileSystem();
// Returns once everything written to the file system that holds the open
// file fd is on disk: data, sizes and names, of every file there. One call
// does for a group what a flush per file would, at the cost of one.
int FlushFileSystem(int fd);
// The same for the file system that holds folder (ERROR_NOT_SUPPORTED where
// CanFlushFileSystem is false).
int FlushFileSystemAt(const std::string& folder);
// The file system that holds the open file fd (a number equal for files on
// one file system).
int FileSystemOf(int fd, std::uint64_t& fileSystem);
// Makes the names created, renamed or removed in folder durable (NTFS keeps
// names in its own journal: nothing to do on Windows).
int FlushFolder(const std::string& folder);

// Gives from the name to; fails with kErrorExists and changes nothing when to exists.
int RenameNoReplace(const std::string& from, const std::string& to);
// Gives from the name to in one step, replacing what to was: a reader (and a
// crash) finds either the old file under to or the new one, never neither.
int RenameReplace(const std::string& from, const std::string& to);
int RemoveFile(const std::string& path);

// Swaps the files two names lead to, in one step: a crash finds both names
// as they were or both swapped. kErrorNotSupported where the file system or
// the system cannot (Windows).
int ExchangeNames(const std::string& first, const std::string& second);

// Whether the file open as fd, named path, may be replaced by a new file
// put in its place, the old file kept under another name, with nothing a
// user sees changed but its bytes: a regular file with one name (path
// itself, not a symbolic link to it), its owner ours (or ours to give), no
// extended attributes or ACLs, its folder writable. Always false on Windows.
bool CanReplaceByRename(int fd, const std::string& path);
// Gives the file to the owner and group of the file from (nothing when
// they are the same already).
int CopyOwner(int from, int to);
// Creates folder and its missing parents (owner-only for the new ones).
int MakeFolders(const std::string& folder);

// Takes an exclusive lock on an open file without waiting: kErrorLocked when
// another open of it holds one. The lock goes with the descriptor. (On
// Windows it covers no byte a reader would want: Windows locks are not
// advisory.)
int TryLockFile(int fd);

// Removes path, which the caller holds open as fd, and closes fd, so that no
// other program takes the file in between: on POSIX the name goes first; on
// Windows the file is closed first, and another open of it then makes the
// removal fail.
int RemoveHeldFile(int& fd, const std::string& path);

// Closes and reports what close reported.
int CloseFile(int& fd);

}  // namespace platform
