#pragma once
// The file operations every write of a run goes through: its pages, its
// journal, its runtime copy, its recovery and its undo. The run uses the
// system's; a test may watch them go by, stop after any of them or model
// a power loss.
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

class CommitFileOps {
public:
    virtual ~CommitFileOps() = default;
    virtual int CreateNewFile(const std::string& path, int& fd);
    virtual int WriteAll(int fd, std::string_view bytes);  // from offset 0, cut there
    virtual int WriteAt(int fd, std::uint64_t offset, std::string_view bytes);
    // Writes bytes at offset and cuts the file after them (size: its size before).
    virtual int RewriteFrom(int fd, std::uint64_t offset, std::string_view bytes, std::uint64_t size);
    virtual int SetFileMode(int fd, unsigned mode);
    virtual int SetLastWriteTime(int fd, std::int64_t seconds, long nanoseconds);
    virtual int FlushFile(int fd);
    virtual int FileSystemOf(int fd, std::uint64_t& fileSystem);
    // Whether FlushFileSystem flushes a whole file system; otherwise each file is flushed.
    virtual bool CanFlushFileSystem();
    virtual int FlushFileSystem(int fd);
    virtual int FlushFileSystemAt(const std::string& folder);
    virtual int FlushFolder(const std::string& folder);
    virtual int RenameNoReplace(const std::string& from, const std::string& to);
    // In one step over what to was (the runtime copy's new files).
    virtual int RenameReplace(const std::string& from, const std::string& to);
    virtual int RemoveFile(const std::string& path);
    // Whether a page may get its new bytes as a new file put in its place,
    // its old file kept as its copy (platform::CanReplaceByRename).
    virtual bool CanReplaceByRename(int fd, const std::string& path);
    // Swaps the files two names lead to, in one step (kErrorNotSupported
    // where the file system cannot).
    virtual int ExchangeNames(const std::string& first, const std::string& second);
    // Gives the file to the owner and group of the file from.
    virtual int CopyOwner(int from, int to);
    virtual int AppendAll(int fd, std::string_view bytes);
    virtual int CloseFile(int& fd);
    // Opens an existing page for writing, locked against other writers.
    virtual int OpenForWriting(const std::string& path, int& fd);
    // Whether operations may run on several threads at once: a group's
    // flush on a thread of its own while the next group's copies are
    // written, and the copies and pages of a group on two threads.
    virtual bool InParallel() { return true; }
};

// The system's operations.
CommitFileOps& SystemFileOps();

}  // namespace core
