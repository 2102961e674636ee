#include "engine/platform/page_io.h"

#include "engine/platform/error_codes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>
#include <stdexcept>

#include "engine/platform/durable_io.h"

namespace platform {
namespace {

// An exclusive lock (shared for a read-only open) that other processes'
// locks conflict with; it goes away with the descriptor.
int Lock(int fd, bool writable)
{
    struct flock fl {};
    fl.l_type = writable ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    const int error = errno;
    if (error == EAGAIN || error == EACCES) return EWOULDBLOCK;
    if (error == EINVAL) {
        // A kernel without open-file-description locks: whole-file flock.
        if (::flock(fd, (writable ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
        if (errno == EWOULDBLOCK) return EWOULDBLOCK;
    }
    // A file system that keeps no locks: the page is handled unlocked.
    return 0;
}

}  // namespace

int OpenPageLocked(const std::string& path, bool writable, int& fd, PageStat* stat)
{
    fd = -1;
    // O_NONBLOCK keeps a FIFO given as a page from hanging the open.
    int handle = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (handle < 0) return errno;
    struct stat st {};
    int rc = 0;
    if (::fstat(handle, &st) != 0)
        rc = errno;
    else if (S_ISDIR(st.st_mode))
        rc = EISDIR;
    else if (!S_ISREG(st.st_mode))
        rc = kErrorNotAFile;  // devices, sockets and FIFOs are no pages
    // O_NONBLOCK may stay: it changes nothing for a regular file.
    if (rc == 0) rc = Lock(handle, writable);
    if (rc != 0) {
        ::close(handle);
        return rc;
    }
    if (stat) {
        stat->size = static_cast<std::uint64_t>(st.st_size);
        stat->mode = static_cast<unsigned>(st.st_mode);
    }
    fd = handle;
    return 0;
}

int PageSize(int fd, std::uint64_t& size)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

int ReadAll(int fd, std::string& bytes, std::uint64_t size, std::uint64_t offset)
{
    if (size > bytes.max_size()) return ENOMEM;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    } catch (const std::length_error&) {
        return ENOMEM;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t want = bytes.size() - done < (1u << 30) ? bytes.size() - done : (1u << 30);
        const ssize_t n = ::pread(fd, bytes.data() + done, want, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;  // the file got shorter since its size was taken
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return 0;
}

int RewriteAll(int fd, std::string_view head, std::string_view tail, bool& touched)
{
    // Overwrite first, cut to the new length last. Truncating to zero before
    // writing makes ext4 and others flush the file on close (their guard for
    // replace-by-truncate), which costs a disk round trip per page.
    touched = true;
    if (int rc = WriteAt(fd, 0, head)) return rc;
    if (int rc = WriteAt(fd, head.size(), tail)) return rc;
    if (::ftruncate(fd, static_cast<off_t>(head.size() + tail.size())) != 0) return errno;
    return 0;
}

int ReadLastWriteTime(int fd, FileTime& time)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    time.seconds = st.st_mtim.tv_sec;
    time.nanoseconds = st.st_mtim.tv_nsec;
    return 0;
}

int SetLastWriteTime(int fd, const FileTime& time)
{
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(time.seconds);
    times[1].tv_nsec = time.nanoseconds;
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

void ClosePage(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace platform
