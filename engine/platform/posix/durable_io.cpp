/*
 * Wraps the POSIX calls behind durable file saving, each returning 0 or an errno value (or
 * kErrorNotSupported) rather than throwing. Descriptors come from CreateNewFile or OpenForReading
 * and end in CloseFile or RemoveHeldFile, which set them to -1. Writes go through WriteAt at
 * explicit offsets, so the file position matters only to AppendAll; data, folder and file-system
 * flushes, renames with and without replacement, and a non-blocking lock complete the set.
 */
#include "engine/platform/durable_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "engine/platform/error_codes.h"

namespace platform {

int CreateNewFile(const std::string& path, int& fd)
{
    // O_EXCL makes an existing name fail with EEXIST; the new file is readable and writable by its
    // owner only.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, S_IRUSR | S_IWUSR);
    return fd < 0 ? errno : 0;
}

int OpenForReading(const std::string& path, int& fd)
{
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st {};
    int rc = 0;
    if (::fstat(fd, &st) != 0)
        rc = errno;
    else if (!S_ISREG(st.st_mode))
        rc = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    if (rc != 0) {
        ::close(fd);
        fd = -1;
    }
    return rc;
}

int WriteAt(int fd, std::uint64_t at, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    off_t offset = static_cast<off_t>(at);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that takes no bytes would loop forever, so it counts as EIO.
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return 0;
}

int RewriteFrom(int fd, std::uint64_t offset, std::string_view bytes, std::uint64_t size)
{
    if (int rc = WriteAt(fd, offset, bytes)) return rc;
    const std::uint64_t end = offset + bytes.size();
    // Cuts only a file that was longer: offset 10 with 5 bytes over size 20 truncates to 15, while
    // over size 12 the file is simply 15 bytes now.
    if (end >= size) return 0;
    return ::ftruncate(fd, static_cast<off_t>(end)) == 0 ? 0 : errno;
}

int AppendAll(int fd, std::string_view bytes)
{
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return errno;
    return WriteAt(fd, static_cast<std::uint64_t>(end), bytes);
}

int SetFileMode(int fd, unsigned mode)
{
    return ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0 ? 0 : errno;
}

int FlushFile(int fd)
{
    for (;;) {
        // fdatasync flushes the data and the metadata needed to read it back, and is retried while
        // a signal interrupts it.
        if (::fdatasync(fd) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

bool CanFlushFileSystem()
{
    return true;
}

int FlushFileSystem(int fd)
{
    return ::syncfs(fd) == 0 ? 0 : errno;
}

int FlushFileSystemAt(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int rc = FlushFileSystem(fd);
    ::close(fd);
    return rc;
}

int FileSystemOf(int fd, std::uint64_t& fileSystem)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    fileSystem = static_cast<std::uint64_t>(st.st_dev);
    return 0;
}

int FlushFolder(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = 0;
    // Some file systems cannot flush a folder; their names are then as safe as they get.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) rc = errno;
    ::close(fd);
    return rc;
}

int RenameNoReplace(const std::string& from, const std::string& to)
{
#if defined(SYS_renameat2) && defined(RENAME_NOREPLACE)
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS means the flag or the call is missing; any other error is the rename's own.
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // A file system without the flag: a hard link never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    // link fails with EEXIST when to is taken; the old name is removed only after the new one
    // exists.
    if (::unlink(from.c_str()) != 0) return errno;
    return 0;
}

int RenameReplace(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

bool CanReplaceByRename(int fd, const std::string& path)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    // The name itself is that file: not a symbolic link (the rename would
    // replace the link), nor another file put there since it was opened.
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_ino != st.st_ino ||
        named.st_dev != st.st_dev)
        return false;
    // A new file of ours gets the page's owner only if we may give it.
    const uid_t user = ::geteuid();
    // A non-root user's new file would belong to that user, so the page must already be theirs.
    if (user != 0 && st.st_uid != user) return false;
    // Extended attributes and ACLs would not follow the bytes: the page keeps its file.
    const ssize_t attributes = ::flistxattr(fd, nullptr, 0);
    // A zero-length list means no attributes; ENOTSUP or ENOSYS means the file system keeps none.
    if (attributes != 0 && !(attributes < 0 && (errno == ENOTSUP || errno == ENOSYS))) return false;
    std::string folder = path;
    const std::size_t slash = folder.find_last_of('/');
    // "/a/b" gives "/a", "/a" gives "/", a bare name "."; creating and renaming in that folder
    // needs write and search rights on it.
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

int ExchangeNames(const std::string& first, const std::string& second)
{
#if defined(SYS_renameat2) && defined(RENAME_EXCHANGE)
    if (::syscall(SYS_renameat2, AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0)
        return 0;
    // A file system without the flag says EINVAL; a system without the call, ENOSYS.
    return errno == EINVAL || errno == ENOSYS || errno == ENOTSUP ? kErrorNotSupported : errno;
#else
    (void)first;
    (void)second;
    return kErrorNotSupported;
#endif
}

int CopyOwner(int from, int to)
{
    struct stat source {};
    struct stat target {};
    if (::fstat(from, &source) != 0 || ::fstat(to, &target) != 0) return errno;
    if (source.st_uid == target.st_uid && source.st_gid == target.st_gid) return 0;
    return ::fchown(to, source.st_uid, source.st_gid) == 0 ? 0 : errno;
}

int MakeFolders(const std::string& folder)
{
    if (folder.empty()) return ENOENT;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        // Parents come first: for "a/b/c" with only "a" present, "a/b" is made, then "a/b/c"; a
        // leading "/" ends the recursion.
        if (int rc = MakeFolders(folder.substr(0, slash))) return rc;
    }
    // Folders are made owner-only; EEXIST, as when the folder appeared after the stat, counts as
    // done.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) return errno;
    return 0;
}

int TryLockFile(int fd)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // An open-file-description write lock over the whole file (l_len 0), held by this open and
    // dropped when its last descriptor closes.
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    const int error = errno;
    if (error == EAGAIN || error == EACCES) return EWOULDBLOCK;
    if (error == EINVAL) {
        // EINVAL stands for a kernel without these locks; flock then takes the whole file instead.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        return errno;
    }
    return error;
}

int RemoveHeldFile(int& fd, const std::string& path)
{
    const int rc = RemoveFile(path);
    // The file is closed either way; a removal error wins, otherwise the close result is returned.
    if (const int closed = CloseFile(fd); rc == 0) return closed;
    return rc;
}

int CloseFile(int& fd)
{
    if (fd < 0) return 0;
    const int rc = ::close(fd);
    fd = -1;
    return rc == 0 ? 0 : errno;
}

}  // namespace platform
