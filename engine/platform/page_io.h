#pragma once
// The raw file operations PageFile is built from. Every function returns 0
// or an errno value; a lock held by another process gives EWOULDBLOCK.
// On Windows the codes are those of GetLastError (another program's open
// for writing gives ERROR_SHARING_VIOLATION) and fd carries the handle.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct FileTime {
    std::int64_t seconds = 0;
    long nanoseconds = 0;
};

// What the open learned of the page, so that no further call asks again.
struct PageStat {
    std::uint64_t size = 0;
    unsigned mode = 0;  // st_mode; on Windows the file attributes
};

// Opens an existing file (read+write, or read only) and takes an exclusive
// (read only: shared) open-file-description lock without waiting. stat, when
// given, receives the page's size and mode as the open found them.
int OpenPageLocked(const std::string& path, bool writable, int& fd, PageStat* stat = nullptr);
int PageSize(int fd, std::uint64_t& size);
// Reads size bytes from offset (fewer when the file is shorter now).
int ReadAll(int fd, std::string& bytes, std::uint64_t size, std::uint64_t offset = 0);
// Writes head then tail from offset 0 and cuts the file there. Not fsynced: the
// write's own errors (a full disk, a size limit) are reported at once.
// touched tells whether the file was changed before an error.
int RewriteAll(int fd, std::string_view head, std::string_view tail, bool& touched);
int ReadLastWriteTime(int fd, FileTime& time);
// Sets the last-write time; the access time is left alone.
int SetLastWriteTime(int fd, const FileTime& time);
void ClosePage(int& fd);

}  // namespace platform
